// The PC's screen on the page: the 80 x 25 cells the program shows (a
// character and an attribute each, as in the text memory) drawn on a
// canvas in the VGA's own glyphs (glyphs.js), nine pixels by sixteen, in
// its sixteen colours, pixel for pixel (blink shows steady); a full block
// is a whole cell of its colour, so blocks never show seams. Plain 2D drawing: no WebGL to lose.
// When the browser drops the canvas's memory the last frame is drawn again
// as soon as it gives it back.
window.AppgenScreen = (function () {
  'use strict';

  const Columns = 80, Rows = 25;
  const CellBytes = 2;
  const Glyphs = window.appgenGlyphs;
  const CellWidth = Glyphs.width, CellHeight = Glyphs.height;
  // The VGA BIOS shows the colour modes' cursor lines 6 and 7 of eight as
  // lines 13 and 14 of its sixteen; a cursor that starts higher is a block.
  const UnderlineFirst = 13, UnderlineLast = 14, UnderlineStartsAt = 4;

  // Each glyph's scan lines, nine bits each, the leftmost pixel in bit 8:
  // the VGA repeats the eighth column in the ninth for some glyphs (the
  // lines and blocks, so that they join) and leaves it blank for the rest.
  const glyphLines = (() => {
    const bytes = Uint8Array.from(atob(Glyphs.lines), (c) => c.charCodeAt(0));
    const [first, last] = Glyphs.ninthColumn;
    return Uint16Array.from(bytes, (bits, at) => {
      const glyph = at / CellHeight | 0;
      return bits << 1 | (glyph >= first && glyph <= last ? bits & 1 : 0);
    });
  })();
  const colours = Glyphs.colours.map((hex) => [1, 3, 5].map((at) => parseInt(hex.substr(at, 2), 16)));

  function create(canvas) {
    canvas.width = Columns * CellWidth;
    canvas.height = Rows * CellHeight;
    const context = canvas.getContext('2d', { alpha: false });
    if (!context) return null;
    const image = context.createImageData(canvas.width, canvas.height);
    const pixels = new Uint32Array(image.data.buffer);
    // The sixteen colours as the canvas's words (RGBA in memory order).
    const words = colours.map(([r, g, b]) => {
      const word = new Uint8Array([r, g, b, 255]);
      return new Uint32Array(word.buffer)[0];
    });
    let cells = new Uint8Array(Columns * Rows * CellBytes);
    let cursor = { column: 1, row: 1, shown: false, block: false };
    let lost = false;

    function paintCell(column, row, withCursor) {
      const at = ((row - 1) * Columns + (column - 1)) * CellBytes;
      const glyph = cells[at], attribute = cells[at + 1];
      const fg = words[attribute & 0x0F], bg = words[(attribute >> 4) & 7];
      const left = (column - 1) * CellWidth, top = (row - 1) * CellHeight;
      for (let line = 0; line < CellHeight; line++) {
        let bits = glyphLines[glyph * CellHeight + line];
        const cursorLine = withCursor && (cursor.block || (line >= UnderlineFirst && line <= UnderlineLast));
        if (cursorLine) bits = 0x1FF;
        let out = (top + line) * canvas.width + left;
        for (let mask = 0x100; mask !== 0; mask >>= 1) pixels[out++] = bits & mask ? fg : bg;
      }
    }

    function put() {
      if (!lost) context.putImageData(image, 0, 0);
    }

    // A frame: the cells as the text memory holds them and the cursor; only
    // the cells that changed are painted again.
    function show(frame, newCursor) {
      const old = cursor;
      for (let i = 0; i < frame.length; i += CellBytes) {
        if (frame[i] === cells[i] && frame[i + 1] === cells[i + 1]) continue;
        cells[i] = frame[i];
        cells[i + 1] = frame[i + 1];
        paintCell((i / CellBytes) % Columns + 1, Math.floor(i / CellBytes / Columns) + 1, false);
      }
      cursor = newCursor;
      if (old.shown) paintCell(old.column, old.row, false);
      if (cursor.shown) paintCell(cursor.column, cursor.row, true);
      put();
    }

    function repaintAll() {
      for (let row = 1; row <= Rows; row++)
        for (let column = 1; column <= Columns; column++) paintCell(column, row, false);
      if (cursor.shown) paintCell(cursor.column, cursor.row, true);
      put();
    }

    const screen = {
      renderer: 'canvas 2d',
      lost: () => lost,
      show,
      // A cursor from the PC's: its cell, whether its start line turns it
      // off, and its shape from the start line of an eight-line cell.
      cursorOf(column, row, startLine, off) {
        return { column, row, shown: !off, block: startLine < UnderlineStartsAt };
      },
      // The rows as text, each glyph as the character it shows; the cursor
      // as column and row from 1.
      text() {
        const rows = [];
        for (let row = 0; row < Rows; row++) {
          let text = '';
          for (let column = 0; column < Columns; column++) text += Glyphs.text[cells[(row * Columns + column) * CellBytes]];
          rows.push(text);
        }
        return { rows, cursor: [cursor.column, cursor.row] };
      },
      // The cursor: its cell from 1, whether it shows, its shape.
      cursor: () => Object.assign({}, cursor),
      // The cells as the text memory holds them, a copy.
      cells: () => cells.slice(),
      // Column and row from 1 of the cell under a point of the page; null
      // outside the screen.
      cellAt(clientX, clientY) {
        const box = canvas.getBoundingClientRect();
        const column = Math.floor((clientX - box.left) / box.width * Columns) + 1;
        const row = Math.floor((clientY - box.top) / box.height * Rows) + 1;
        if (column < 1 || column > Columns || row < 1 || row > Rows) return null;
        return { column, row };
      },
    };
    canvas.addEventListener('contextlost', () => {
      lost = true;
      canvas.dispatchEvent(new CustomEvent('appgen-screen-lost'));
    });
    canvas.addEventListener('contextrestored', () => {
      lost = false;
      repaintAll();
      canvas.dispatchEvent(new CustomEvent('appgen-screen-restored'));
    });
    repaintAll();
    return screen;
  }

  return { create, Columns, Rows };
})();
