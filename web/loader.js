// The page's side of the program: the terminal emulator on the page, the
// input it gathers for the program, the waits the program yields in, the
// error tone, the application files offered as downloads, and the end of a
// run with its offer to start again. window.appgenPage shows the state to
// whoever drives the page (the browser tests).
(function () {
  'use strict';

  const Columns = 80, Rows = 25;
  const FontSize = 16;
  const BellFlashMs = 120;
  const ToneVolume = 0.05;
  // The bytes the program's terminal would get for the keys a browser may keep.
  const KeptKeyBytes = { 'f10': '\x1b[21~', 'alt-d': '\x1bd', 'alt-e': '\x1be', 'esc': '\x1b' };

  const status = document.getElementById('status');
  const again = document.getElementById('again');
  const screen = document.getElementById('screen');
  const sound = document.getElementById('sound');
  const encoder = new TextEncoder();
  // The program is compiled once, while the font loads, and instantiated
  // afresh for each run.
  const program = WebAssembly.compileStreaming(fetch('appgen.wasm'));
  function instantiateWasm(imports, done) {
    program.then((compiled) => WebAssembly.instantiate(compiled, imports)).then((instance) => done(instance));
    return {};
  }

  const page = {
    term: null,
    running: false,
    ended: false,
    exitCode: null,
    runs: 0,
    files: [],       // {name, bytes} in the order they were offered
    bells: 0,
    wakeUps: 0,      // the program's waits that ended
    input: [],       // Uint8Array chunks not yet taken by the program
    wake: null,      // ends the program's current wait
  };
  window.appgenPage = page;

  function giveInput(bytes) {
    if (!page.running || bytes.length === 0) return;
    page.input.push(bytes);
    if (page.wake) page.wake();
  }

  // At most room bytes of the gathered input; the rest waits.
  function takeInput(room) {
    const out = new Uint8Array(room);
    let size = 0;
    while (page.input.length > 0 && size < room) {
      const chunk = page.input[0];
      const n = Math.min(room - size, chunk.length);
      out.set(chunk.subarray(0, n), size);
      size += n;
      if (n === chunk.length) page.input.shift();
      else page.input[0] = chunk.subarray(n);
    }
    return out.subarray(0, size);
  }

  // Resolves when input comes (if wanted) or the time is over; without
  // either nothing could end it, so it resolves at once.
  function wait(milliseconds, wantInput) {
    return new Promise((resolve) => {
      if ((wantInput && page.input.length > 0) || (!wantInput && milliseconds < 0)) {
        resolve();
        return;
      }
      let timer = null;
      const done = () => {
        page.wakeUps++;
        if (timer !== null) clearTimeout(timer);
        page.wake = null;
        resolve();
      };
      if (wantInput) page.wake = done;
      if (milliseconds >= 0) timer = setTimeout(done, milliseconds);
    });
  }

  let audio = null;
  function bell(hertz, milliseconds) {
    page.bells++;
    if (!sound.checked || !window.AudioContext) {
      screen.classList.add('bell');
      setTimeout(() => screen.classList.remove('bell'), BellFlashMs);
      return;
    }
    if (!audio) audio = new AudioContext();
    if (audio.state === 'suspended') audio.resume();
    const tone = audio.createOscillator();
    const volume = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = hertz;
    volume.gain.value = ToneVolume;
    tone.connect(volume).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + milliseconds / 1000);
  }

  // Offered at once as a download, and kept in the list below the screen.
  function offerFile(name, bytes) {
    page.files.push({ name, bytes: Array.from(bytes) });
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name + ' (' + bytes.length + ' bytes)';
    const item = document.createElement('li');
    item.appendChild(link);
    document.getElementById('file-list').appendChild(item);
    document.getElementById('files').hidden = false;
    link.click();
  }

  function ended(code) {
    page.running = false;
    page.ended = true;
    page.exitCode = code;
    page.wake = null;
    page.term.options.cursorBlink = false;
    status.textContent = '';
    again.hidden = false;
    document.getElementById('restart').focus();
  }

  // The program's exit ends its last wait by throwing its status, which is
  // the end of the run, not a fault.
  window.addEventListener('unhandledrejection', (event) => {
    if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
  });

  function start() {
    page.input = [];
    page.ended = false;
    page.exitCode = null;
    page.running = true;
    page.runs++;
    again.hidden = true;
    page.term.reset();
    page.term.focus();
    status.textContent = '';
    const host = {
      write: (bytes) => page.term.write(bytes),
      takeInput, wait, bell, offerFile,
    };
    createAppgen({
      host,
      instantiateWasm,
      print: (line) => console.log(line),
      printErr: (line) => console.error(line),
      onExit: ended,
      onAbort: () => ended(-1),
    }).catch(() => ended(-1));
  }

  function openTerminal() {
    const term = new Terminal({
      cols: Columns, rows: Rows, scrollback: 0,
      fontFamily: 'PageFont, monospace', fontSize: FontSize, lineHeight: 1,
      customGlyphs: true, cursorBlink: true, cursorStyle: 'underline',
      // Option is Alt on a Mac too, so that Alt-D and Alt-E reach the form.
      macOptionIsMeta: true,
      theme: { background: '#000000', foreground: '#aaaaaa' },
    });
    page.term = term;
    term.open(screen);
    // Blocks and lines are drawn by the emulator itself, seamless whatever
    // the font, where WebGL is there; without it the font draws them.
    try {
      if (window.WebglAddon) term.loadAddon(new WebglAddon.WebglAddon());
    } catch (e) {
      console.warn('no WebGL: the font draws blocks and lines', e);
    }
    term.onData((text) => giveInput(encoder.encode(text)));
    term.onBinary((text) => giveInput(Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff)));
    // The keys a browser would take for itself are the program's while the
    // screen has the focus.
    term.attachCustomKeyEventHandler((event) => {
      if (event.type === 'keydown' && (event.key === 'F10' || (event.altKey && !event.ctrlKey))) event.preventDefault();
      return true;
    });
    for (const button of document.querySelectorAll('[data-key]')) {
      button.addEventListener('click', () => {
        giveInput(encoder.encode(KeptKeyBytes[button.dataset.key]));
        term.focus();
      });
    }
    document.getElementById('restart').addEventListener('click', start);
  }

  document.fonts.load(FontSize + 'px PageFont').finally(() => {
    openTerminal();
    start();
  });
})();
