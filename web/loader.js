// The page's side of the program: it starts the program (appgen.wasm),
// draws the frames it sends (screen.js), hands it the keys, pastes and
// mouse as terminal bytes (keys.js), lets it sleep in its waits, plays its
// error tone, offers its application files as downloads, keeps the answers
// of an unfinished application over a reload, and says in words why it
// cannot start. window.appgenPage shows the state to whoever drives the
// page (the browser tests); window.appgenScreen() gives the screen's rows
// as text and the cursor's place.
(function () {
  'use strict';

  // A start that has not come by then is said to be late, within the five
  // seconds an applicant is kept waiting without a word at most.
  const StartLimitMs = 4000;
  const BellFlashMs = 120;
  const ToneVolume = 0.05;
  const ScreenKey = 'appgen-screen-answers', FormKey = AppgenForm.StorageKey;
  // The program's runtime, a script apart from the page's own (page.js).
  const Runtime = { file: 'appgen.js', name: 'createAppgen' };
  const AskAgain = 'Load the page again; if that does not help, tell whoever serves it.';

  const $ = (id) => document.getElementById(id);
  const status = $('status'), again = $('again'), screenBox = $('screen'), keysIn = $('keys-in');
  const encoder = new TextEncoder();

  const page = {
    renderer: null,
    running: false, ended: false, exitCode: null, runs: 0,
    files: [],      // {name, bytes} in the order they were offered
    bells: 0,
    tones: [],      // {hertz, milliseconds} of every tone played
    wakeUps: 0,     // the program's waits that ended
    input: [],      // Uint8Array chunks not yet taken by the program
    wake: null,     // ends the program's current wait
    failure: null,  // the words of a failure to start
    module: null,   // the running program
  };
  window.appgenPage = page;

  function fail(words) {
    if (page.failure) return;
    page.failure = words;
    status.textContent = words;
  }

  // ---- The program --------------------------------------------------------

  // Compiled once, instantiated afresh for each run and for the ordinary
  // form. A server that gives the wasm another type defeats the streaming
  // compile; the bytes are then compiled whole.
  async function compileProgram() {
    let response;
    try {
      response = await fetch('appgen.wasm');
    } catch (error) {
      throw new Error('The program (appgen.wasm) could not be fetched: ' + error.message + '. ' + AskAgain);
    }
    if (!response.ok)
      throw new Error('The program (appgen.wasm) is missing: the server answered ' + response.status + ' ' +
        response.statusText + '. ' + AskAgain);
    try {
      return await WebAssembly.compileStreaming(response.clone());
    } catch (streamingError) {
      try {
        return await WebAssembly.compile(await response.arrayBuffer());
      } catch (error) {
        throw new Error('The program (appgen.wasm) is damaged or not a program: ' + error.message + '. ' + AskAgain);
      }
    }
  }
  let program = null;

  function instantiateWasm(imports, done) {
    program.then((compiled) => WebAssembly.instantiate(compiled, imports)).then((instance) => done(instance))
      .catch((error) => fail('The program could not start: ' + error.message + '. ' + AskAgain));
    return {};
  }
  // The settings object becomes the module itself: its calls appear on it.
  page.instantiate = (settings) => createAppgen(Object.assign(settings, { instantiateWasm }));

  // ---- Input --------------------------------------------------------------

  function giveBytes(bytes) {
    if (!page.running || bytes.length === 0) return;
    page.input.push(bytes);
    if (page.wake) page.wake();
  }
  const giveText = (text) => giveBytes(encoder.encode(text));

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
    keepAnswers();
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

  // F6 leaves the screen for the page's controls: the first of them.
  function leaveScreen() {
    document.querySelector('#page-keys button').focus();
  }

  function onKeyDown(event) {
    if (!page.running || event.isComposing) return;
    if (event.key === 'F6' && !event.ctrlKey && !event.altKey && !event.shiftKey) {
      event.preventDefault();
      leaveScreen();
      return;
    }
    const bytes = AppgenKeys.bytesOf(event);
    if (bytes === null) return;  // the browser's (a paste), or text the input event brings
    event.preventDefault();
    giveText(bytes);
  }

  // Text a phone's keyboard or an input method typed, which keydown did not bring.
  function onInput() {
    if (keysIn.value && page.running) giveText(keysIn.value.replace(/\n/g, '\r'));
    keysIn.value = '';
  }

  function onPaste(event) {
    event.preventDefault();
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (text && page.running) giveText(AppgenKeys.pasteBytes(text));
  }

  // The mouse over the screen as an xterm reports it: every movement, and
  // the presses and releases of the left and right buttons. A finger or a
  // pen only gives the screen the focus (and a phone its keyboard): the
  // program's mouse moves between fields, which a tap is not meant to.
  const MouseButtons = { 0: 0, 2: 2 };
  function onMouse(event, pressed) {
    if (!page.running || !page.screen || event.pointerType !== 'mouse') return;
    const cell = page.screen.cellAt(event.clientX, event.clientY);
    if (!cell) return;
    if (event.type === 'pointermove') {
      if (cell.column === page.lastCell.column && cell.row === page.lastCell.row) return;
      page.lastCell = cell;
      giveText(AppgenKeys.mouseReport(3, true, false, cell));
      return;
    }
    if (!(event.button in MouseButtons)) return;
    giveText(AppgenKeys.mouseReport(MouseButtons[event.button], false, pressed, cell));
  }
  page.lastCell = { column: 0, row: 0 };

  function takeInputEvents() {
    keysIn.addEventListener('keydown', onKeyDown);
    keysIn.addEventListener('input', onInput);
    keysIn.addEventListener('compositionend', onInput);
    keysIn.addEventListener('paste', onPaste);
    screenBox.addEventListener('pointermove', (event) => onMouse(event, false));
    // The keys' text area lies over the canvas: a click or a tap gives it
    // the focus by itself.
    screenBox.addEventListener('pointerdown', (event) => onMouse(event, true));
    screenBox.addEventListener('pointerup', (event) => onMouse(event, false));
    screenBox.addEventListener('contextmenu', (event) => event.preventDefault());
    for (const button of document.querySelectorAll('[data-key]')) {
      const soft = button.closest('#soft-keys') !== null;
      // A soft key leaves the focus, and a phone's keyboard, on the screen;
      // a button above the screen hands the keys back to it.
      if (soft) button.addEventListener('mousedown', (event) => event.preventDefault());
      button.addEventListener('click', () => {
        giveText(AppgenKeys.Named[button.dataset.key]);
        if (!soft) keysIn.focus();
      });
    }
    $('restart').addEventListener('click', startRun);
  }

  // ---- Output -------------------------------------------------------------

  let audio = null;
  function bell(hertz, milliseconds) {
    page.bells++;
    if (!$('sound').checked || !window.AudioContext) {
      screenBox.classList.add('bell');
      setTimeout(() => screenBox.classList.remove('bell'), BellFlashMs);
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
    page.tones.push({ hertz, milliseconds });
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
    $('file-list').appendChild(item);
    $('files').hidden = false;
    link.click();
    return link;
  }

  function showFrame(cells, column, row, startLine, off) {
    page.shown = true;
    if (page.late && !page.failure) status.textContent = '';
    page.late = false;
    if (page.screen) page.screen.show(cells, page.screen.cursorOf(column, row, startLine, off));
  }

  // ---- Answers kept over a reload -------------------------------------------

  const toBase64 = (bytes) => btoa(String.fromCharCode(...bytes));
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  let lastWritten = null;  // the record of the last file the run offered

  function storage() {
    try {
      return window.sessionStorage;
    } catch (error) {
      return null;  // storage refused: nothing is kept
    }
  }

  // The run's answers so far go into the tab's storage while they are
  // unfinished: typed, and not the file's that was last offered.
  function keepAnswers() {
    const store = storage();
    // Kept answers not yet taken up or dropped stay as they are.
    if (!store || !page.module || !page.running || page.keptOffered) return;
    const at = page.module._PageAnswersSoFar();
    const record = page.module.HEAPU8.slice(at, at + page.module._PageRecordSize());
    const typed = record.subarray(1).some((byte) => byte !== 0);
    const written = lastWritten && lastWritten.every((byte, i) => byte === record[i]);
    if (typed && !written) store.setItem(ScreenKey, toBase64(record));
    else store.removeItem(ScreenKey);
  }

  function unfinished() {
    const store = storage();
    return !!store && (store.getItem(ScreenKey) !== null || store.getItem(FormKey) !== null);
  }

  function forgetAnswers() {
    const store = storage();
    if (store) {
      store.removeItem(ScreenKey);
      store.removeItem(FormKey);
    }
  }

  // Answers kept from before the reload are offered once, at the start.
  function offerKeptAnswers() {
    const store = storage();
    if (!unfinished()) return;
    const screenAnswers = store.getItem(ScreenKey), formAnswers = store.getItem(FormKey);
    $('kept').hidden = false;
    page.keptOffered = true;
    $('kept-use').onclick = () => {
      $('kept').hidden = true;
      page.keptOffered = false;
      // The tab's storage may have been changed by hand: what cannot be
      // read is dropped (and the program checks every answer it is given).
      try {
        if (formAnswers !== null) {
          AppgenForm.open(JSON.parse(formAnswers));
          return;
        }
        presetAnswers(fromBase64(screenAnswers));
      } catch (error) {
        forgetAnswers();
      }
      keysIn.focus();
    };
    $('kept-drop').onclick = () => {
      $('kept').hidden = true;
      page.keptOffered = false;
      forgetAnswers();
      keysIn.focus();
    };
  }

  // They fill the empty fields of the next form the run shows.
  function presetAnswers(record) {
    if (!page.module || record.length !== page.module._PageRecordSize()) return;
    page.module.HEAPU8.set(record, page.module._PageKeptRecord());
    page.module._PagePresetAnswers();
  }

  window.addEventListener('beforeunload', (event) => {
    if (page.running) keepAnswers();
    if (!unfinished()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // ---- The run ------------------------------------------------------------

  function ended(code) {
    page.running = false;
    page.ended = true;
    page.exitCode = code;
    page.wake = null;
    page.input = [];
    status.textContent = '';
    again.hidden = false;
    $('restart').focus();
  }

  // The program's exit ends its last wait by throwing its status, which is
  // the end of the run, not a fault.
  window.addEventListener('unhandledrejection', (event) => {
    if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
  });

  function startRun() {
    page.input = [];
    page.ended = false;
    page.exitCode = null;
    page.running = true;
    page.runs++;
    again.hidden = true;
    if (!location.hash.includes('form')) keysIn.focus();
    const settings = {
      host: {
        frame: showFrame, takeInput, wait, bell,
        offerFile: (name, bytes) => {
          const at = page.module._PageApplicationOffset();
          lastWritten = bytes.slice(at, at + page.module._PageRecordSize());
          forgetAnswers();
          offerFile(name, bytes);
        },
      },
      print: (line) => console.log(line),
      printErr: (line) => console.error(line),
      onExit: ended,
      onAbort: () => ended(-1),
    };
    page.module = settings;
    page.instantiate(settings).catch(() => ended(-1));
  }

  window.appgenScreen = () => (page.screen ? page.screen.text() : null);
  page.cells = () => (page.screen ? page.screen.cells() : null);
  page.cursor = () => (page.screen ? page.screen.cursor() : null);


  function start() {
    if (location.protocol === 'file:') {
      fail('The page was opened as a file, and a browser runs no program from a file: serve the folder instead ' +
        '(the README says how, for example python3 -m http.server) and open its address.');
      return;
    }
    if (!(Runtime.name in window)) {
      fail('The page cannot start: ' + Runtime.file + ' did not load. ' + AskAgain);
      return;
    }
    page.screen = AppgenScreen.create($('canvas'));
    if (!page.screen) {
      fail('This browser cannot draw the screen: apply with the ordinary form instead (the link above).');
    } else {
      page.renderer = page.screen.renderer;
      $('canvas').addEventListener('appgen-screen-lost', () => {
        status.textContent = 'The browser dropped the screen\'s picture; it is drawn again as soon as the browser allows.';
      });
      $('canvas').addEventListener('appgen-screen-restored', () => { status.textContent = ''; });
    }
    program = compileProgram();
    program.catch((error) => fail(error.message));
    // Late is not failed: the words go when the first frame comes.
    setTimeout(() => {
      if (page.failure || page.shown) return;
      page.late = true;
      status.textContent = 'The program has not started after ' + StartLimitMs / 1000 +
        ' seconds: the connection may be slow or broken. Wait a little, or ' + AskAgain.toLowerCase();
    }, StartLimitMs);
    takeInputEvents();
    AppgenForm.attach(page);
    program.then(() => {
      if (!page.failure) status.textContent = '';
      if (page.screen) startRun();
      offerKeptAnswers();
    }, () => {});
  }

  start();
})();
