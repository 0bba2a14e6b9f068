// The page's keys, pastes and mouse as the bytes an xterm sends for them,
// which the program reads with the same decoder as on a terminal: the
// browser's events in, terminal bytes out.
window.AppgenKeys = (function () {
  'use strict';

  const Esc = '\x1b', Csi = '\x1b[';
  // The keys an xterm sends as CSI final letter (with modifiers CSI 1 ; m
  // letter) or as CSI number ~ (CSI number ; m ~).
  const LetterKeys = { ArrowUp: 'A', ArrowDown: 'B', ArrowRight: 'C', ArrowLeft: 'D', Home: 'H', End: 'F' };
  const TildeKeys = {
    Insert: 2, Delete: 3, PageUp: 5, PageDown: 6,
    F5: 15, F6: 17, F7: 18, F8: 19, F9: 20, F10: 21, F11: 23, F12: 24,
  };
  const Ss3Keys = { F1: 'P', F2: 'Q', F3: 'R', F4: 'S' };
  // The control characters a PC key is read from.
  const ControlKeys = { Enter: '\r', Tab: '\t', Backspace: '\x7f', Escape: Esc };
  // Ctrl with these letters is a key the program knows (Backspace, Tab,
  // Enter); every other Ctrl chord stays with the browser.
  const ControlLetters = { h: '\x08', i: '\t', m: '\r' };
  // The soft keys and the page's buttons, by name.
  const Named = {
    tab: '\t', 'shift-tab': Csi + 'Z', up: Csi + 'A', down: Csi + 'B', right: Csi + 'C', left: Csi + 'D',
    enter: '\r', backspace: '\x7f', f10: Csi + '21~', esc: Esc, 'alt-d': Esc + 'd', 'alt-e': Esc + 'e',
  };
  const PasteStart = Csi + '200~', PasteEnd = Csi + '201~';

  // xterm's modifier parameter: 1 and a bit for each of Shift, Alt, Ctrl.
  function modifiers(event) {
    return 1 + (event.shiftKey ? 1 : 0) + (event.altKey ? 2 : 0) + (event.ctrlKey ? 4 : 0);
  }

  // The letter of the key pressed whatever the layout and Option (a Mac's
  // Alt) made of it: KeyD is d.
  function baseCharacter(event) {
    if (/^Key[A-Z]$/.test(event.code)) return event.code.charAt(3).toLowerCase();
    if (/^Digit[0-9]$/.test(event.code)) return event.code.charAt(5);
    return event.key.length === 1 ? event.key : null;
  }

  // The bytes for a key press as an xterm sends them, as a string of
  // characters the encoder makes UTF-8; null for a key the browser keeps
  // (Ctrl-V pastes, Ctrl-W closes...) or that the input event brings.
  function bytesOf(event) {
    const m = modifiers(event);
    if (event.metaKey) return null;
    if (event.key in LetterKeys) return m === 1 ? Csi + LetterKeys[event.key] : Csi + '1;' + m + LetterKeys[event.key];
    if (event.key in TildeKeys) return Csi + TildeKeys[event.key] + (m === 1 ? '' : ';' + m) + '~';
    if (event.key in Ss3Keys) return m === 1 ? Esc + 'O' + Ss3Keys[event.key] : Csi + '1;' + m + Ss3Keys[event.key];
    if (event.key === 'Tab') return event.shiftKey ? Csi + 'Z' : event.altKey ? Esc + '\t' : '\t';
    if (event.key in ControlKeys) return (event.altKey ? Esc : '') + ControlKeys[event.key];
    if (event.ctrlKey && !event.altKey) {
      const letter = baseCharacter(event);
      return letter && letter in ControlLetters ? ControlLetters[letter] : null;
    }
    if (event.altKey && !event.ctrlKey) {
      const letter = baseCharacter(event);
      return letter ? Esc + letter : null;
    }
    if (event.key.length >= 1 && [...event.key].length === 1 && !event.ctrlKey) return event.key;
    return null;
  }

  function pasteBytes(text) {
    return PasteStart + text.replace(/\r\n?/g, '\r').replace(/\n/g, '\r') + PasteEnd;
  }

  // An SGR mouse report: button 0 left, 2 right, 3 none; 32 added for a
  // movement; M a press or a movement, m a release.
  function mouseReport(button, motion, pressed, cell) {
    const code = (motion ? 32 : 0) + button;
    return Csi + '<' + code + ';' + cell.column + ';' + cell.row + (pressed || motion ? 'M' : 'm');
  }

  return { bytesOf, pasteBytes, mouseReport, Named };
})();
