// The ordinary form: the same application as the screen's, as a web form
// that screen readers, phones and the keyboard alone can use. The
// positions, the fields in their Tab order, what each picture takes, the
// check of every answer and the writing of the file all come from the
// program itself (its own instance of appgen.wasm, with no run of its
// main); this script only lays them out. Answers being typed are kept in
// the tab's storage until the file is downloaded.
window.AppgenForm = (function () {
  'use strict';

  const FormKey = 'appgen-form-answers';
  const $ = (id) => document.getElementById(id);
  let page = null;       // the loader's state
  let program = null;    // a promise of the form's instance of the program
  let catalogue = null;  // the positions and their fields
  let answers = { code: 0, values: [], step: 'position' };

  function call(name, returns, types, args) {
    return program.then((module) => module.ccall(name, returns, types, args));
  }

  function instance() {
    if (!program) {
      program = page.instantiate({
        noInitialRun: true,
        host: { offerFile: (name, bytes) => offered(name, bytes) },
        print: () => {}, printErr: (line) => console.error(line),
      });
    }
    return program;
  }

  function element(tag, properties, ...children) {
    const made = document.createElement(tag);
    Object.assign(made, properties || {});
    for (const child of children) made.append(child);
    return made;
  }

  function keep() {
    try {
      window.sessionStorage.setItem(FormKey, JSON.stringify(answers));
    } catch (error) {
      // storage refused: nothing is kept
    }
  }

  function forget() {
    try {
      window.sessionStorage.removeItem(FormKey);
    } catch (error) {
      // nothing was kept
    }
  }

  function place(...children) {
    const where = $('form-place');
    where.replaceChildren(...children);
    const heading = where.querySelector('h3');
    if (heading) {
      heading.tabIndex = -1;
      heading.focus();
    }
  }

  const positionOf = (code) => catalogue.positions.find((p) => p.code === code);

  // ---- Step 1: the position -------------------------------------------------

  function askPosition() {
    answers.step = 'position';
    const choices = catalogue.positions.map((position) => element('p', {},
      element('label', { className: 'choice' },
        element('input', { type: 'radio', name: 'position', value: position.code, checked: position.code === answers.code }),
        ' ' + position.name[0].toUpperCase() + position.name.slice(1))));
    const error = element('p', { id: 'position-error', className: 'error', role: 'alert' });
    const form = element('form', { noValidate: true },
      element('fieldset', {}, element('legend', {}, 'Which position do you apply for?'), ...choices),
      error, element('button', { type: 'submit' }, 'Continue'));
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const chosen = form.querySelector('input[name=position]:checked');
      if (!chosen) {
        error.textContent = 'Choose a position first.';
        form.querySelector('input').focus();
        return;
      }
      const code = Number(chosen.value);
      if (code !== answers.code) answers = { code, values: positionOf(code).fields.map(() => ''), step: 'fields' };
      keep();
      askFields();
    });
    place(element('h3', {}, 'The position'), form);
  }

  // ---- Step 2: the fields -----------------------------------------------------

  function requirements(position) {
    const paragraphs = [];
    let last = -1;
    for (const piece of position.requirements) {
      if (piece.row > last + 1 || paragraphs.length === 0) paragraphs.push([]);
      paragraphs[paragraphs.length - 1].push(piece.text.trim());
      last = piece.row;
    }
    return element('div', { className: 'requirements' },
      ...paragraphs.map((words) => element('p', {}, words.join(' ').replace(/ +/g, ' '))));
  }

  function fieldBlock(field, index) {
    const id = 'field-' + index;
    const input = element('input', { type: 'text', id, name: id, maxLength: field.width, size: field.width + 2,
      value: answers.values[index] || '', autocomplete: 'off', spellcheck: false });
    input.setAttribute('aria-describedby', id + '-takes');
    const takes = element('p', { id: id + '-takes', className: 'takes' }, 'Takes ' + field.takes + '.');
    const error = element('p', { id: id + '-error', className: 'error' });
    input.addEventListener('input', () => {
      answers.values[index] = input.value;
      keep();
    });
    input.addEventListener('change', () => check(index, input, error));
    return element('div', { className: 'field' }, element('label', { htmlFor: id }, field.label), input, takes, error);
  }

  // The answer through the program's own check; its reason is tied to the
  // field and said when it changes.
  async function check(index, input, error) {
    const verdict = JSON.parse(await call('FormCheckAnswer', 'string', ['number', 'number', 'string'],
      [answers.code, index, input.value]));
    const described = input.id + '-takes' + (verdict.taken ? '' : ' ' + input.id + '-error');
    input.setAttribute('aria-describedby', described);
    input.setAttribute('aria-invalid', verdict.taken ? 'false' : 'true');
    error.textContent = verdict.taken ? '' : verdict.reason;
    error.setAttribute('role', verdict.taken ? 'none' : 'alert');
    return verdict.taken ? null : { input, reason: verdict.reason };
  }

  function askFields() {
    answers.step = 'fields';
    const position = positionOf(answers.code);
    const blocks = [];
    let description = null;
    position.fields.forEach((field, index) => {
      const block = fieldBlock(field, index);
      if (field.line === 0) {
        blocks.push(block);
        return;
      }
      if (!description) {
        description = element('fieldset', {}, element('legend', {}, position.heading));
        blocks.push(description);
      }
      description.append(block);
    });
    const summary = element('div', { id: 'form-errors', role: 'alert' });
    const form = element('form', { noValidate: true }, summary, ...blocks,
      element('p', {}, element('button', { type: 'submit' }, 'Review the answers'),
        ' ', element('button', { type: 'button', id: 'form-other-position' }, 'Choose another position')));
    form.querySelector('#form-other-position').addEventListener('click', askPosition);
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      const refused = [];
      for (const [index] of position.fields.entries()) {
        const input = $('field-' + index);
        const found = await check(index, input, $('field-' + index + '-error'));
        if (found) refused.push({ found, label: position.fields[index].label });
      }
      if (refused.length > 0) {
        summary.replaceChildren(element('p', { className: 'error' },
          refused.length === 1 ? 'One answer is refused:' : refused.length + ' answers are refused:'),
        element('ul', {}, ...refused.map(({ found, label }) => element('li', {},
          element('a', { href: '#' + found.input.id }, label + ' ' + found.reason)))));
        refused[0].found.input.focus();
        return;
      }
      askAcronym();
    });
    place(element('h3', {}, 'The ' + position.name + '\'s form'), requirements(position), form);
  }

  // ---- Step 3: the summary and the acronym ---------------------------------------

  function askAcronym() {
    answers.step = 'summary';
    keep();
    const position = positionOf(answers.code);
    const list = element('dl', {});
    position.fields.forEach((field, index) => list.append(element('dt', {}, field.label),
      element('dd', {}, answers.values[index] === '' ? '(empty)' : answers.values[index])));
    const acronym = element('input', { type: 'text', id: 'acronym', autocomplete: 'off', spellcheck: false,
      value: answers.acronym || '' });
    acronym.addEventListener('input', () => {
      answers.acronym = acronym.value;
      keep();
    });
    const form = element('form', { noValidate: true },
      element('label', { htmlFor: 'acronym' }, catalogue.acronymQuestion.trim().replace(/:$/, '').trim()),
      acronym, element('p', { className: 'takes', id: 'acronym-takes' },
        'Your handle\'s three letters: the file is named after them.'),
      element('p', {}, element('button', { type: 'submit' }, 'Write and download the application'), ' ',
        element('button', { type: 'button', id: 'form-change' }, 'Change the answers')));
    acronym.setAttribute('aria-describedby', 'acronym-takes');
    form.querySelector('#form-change').addEventListener('click', askFields);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      write(acronym.value);
    });
    place(element('h3', {}, 'Your answers'), list, form);
  }

  async function write(acronym) {
    await call('FormBegin', 'number', ['number'], [answers.code]);
    let refused = 0;
    for (const [index, value] of answers.values.entries())
      if (!await call('FormStoreAnswer', 'number', ['number', 'number', 'string'], [answers.code, index, value])) refused++;
    // Answers that came back from before a reload unchecked: back to the
    // fields, where each refusal is said.
    if (refused > 0) {
      askFields();
      $('form-place').querySelector('form').requestSubmit();
      return;
    }
    const name = await call('FormWriteApplication', 'string', ['string'], [acronym]);
    if (!name) {
      $('form-place').querySelector('.takes').textContent = 'The application could not be written.';
    }
  }

  // The program's file: downloaded, listed, and nothing of it kept.
  function offered(name, bytes) {
    forget();
    answers = { code: 0, values: [], step: 'position' };
    const link = element('a', { href: URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' })),
      download: name }, name + ' (' + bytes.length + ' bytes)');
    page.files.push({ name, bytes: Array.from(bytes) });
    link.click();
    place(element('h3', {}, 'Your application is written'),
      element('p', {}, 'It is downloaded as ', link, '. Send this file to the group with samples of your work.'),
      element('p', {}, element('button', { type: 'button', id: 'form-another' }, 'Apply for another position')));
    $('form-another').addEventListener('click', askPosition);
  }

  // ---- The view ---------------------------------------------------------------

  // Answers kept in the tab's storage, which can be changed by hand, are
  // taken only in the shape this script keeps them.
  function readable(kept) {
    return typeof kept === 'object' && Number.isInteger(kept.code) && Array.isArray(kept.values) &&
      kept.values.every((value) => typeof value === 'string') &&
      (kept.acronym === undefined || typeof kept.acronym === 'string') &&
      ['position', 'fields', 'summary'].includes(kept.step);
  }

  async function show(kept) {
    $('screen-view').hidden = true;
    $('form-view').hidden = false;
    if (kept && readable(kept)) answers = kept;
    try {
      await instance();
      if (!catalogue) catalogue = JSON.parse(await call('FormPositions', 'string', [], []));
    } catch (error) {
      $('form-place').replaceChildren(element('p', { role: 'alert' },
        'The form cannot start: ' + (error && error.message ? error.message : 'the program did not load') + '.'));
      return;
    }
    const position = answers.code ? positionOf(answers.code) : null;
    if (position) {
      answers.values = position.fields.map((field, index) => answers.values[index] || '');
      if (answers.step === 'summary') askAcronym();
      else askFields();
    } else {
      askPosition();
    }
  }

  function showScreen() {
    $('form-view').hidden = true;
    $('screen-view').hidden = false;
    $('keys-in').focus();
  }

  function followHash() {
    if (location.hash === '#form-view') show(null);
    else if (!$('form-view').hidden) showScreen();
  }

  return {
    // Where the form's answers are kept in the tab's storage.
    StorageKey: FormKey,
    attach(loaderState) {
      page = loaderState;
      window.addEventListener('hashchange', followHash);
      if (location.hash === '#form-view') show(null);
    },
    // Opens the form with answers kept from before a reload.
    open(kept) {
      if (location.hash !== '#form-view') history.pushState(null, '', '#form-view');
      show(kept);
    },
  };
})();
