'use strict';
// The page: pictures in, results out. Decoding and converting happen in
// worker.js; this file keeps the list of results and the downloads.

const WIDTH = 100;
const HEIGHT = 50;

const worker = new Worker('worker.js');
const pending = new Map();
let nextRequest = 1;

function ask(request, transfer = []) {
  const id = nextRequest++;
  return new Promise((resolve) => {
    pending.set(id, resolve);
    worker.postMessage({ id, ...request }, transfer);
  });
}

worker.onmessage = (event) => {
  const resolve = pending.get(event.data.id);
  pending.delete(event.data.id);
  if (resolve) resolve(event.data);
};

worker.onerror = (event) => {
  event.preventDefault();
  setStatus(`The converter could not start: ${event.message || 'its files did not load'}.`);
};

const status = document.getElementById('status');
const results = document.getElementById('results');
const template = document.getElementById('result-template');
const zipButton = document.getElementById('download-zip');
const clearButton = document.getElementById('clear');
const fileInput = document.getElementById('files');

function setStatus(text) {
  status.textContent = text;
}

// Every option's control names itself with data-option.
const optionControls = [...document.querySelectorAll('[data-option]')];
const ditherValue = document.getElementById('dither-value');

function currentOptions() {
  return Object.fromEntries(optionControls.map((control) => [control.dataset.option, control.value]));
}

// What a result was made with, as the element's data-options shows it.
function optionsText(options) {
  return Object.entries(options)
    .map(([name, value]) => `${name}=${value}`)
    .join(' ');
}

// The library's defaults, which index.html's initial values repeat for the
// moment before the worker answers; a control changed in that moment keeps
// the visitor's choice.
function showDefaultOptions(defaults) {
  for (const control of optionControls) {
    if (!control.dataset.changed) control.value = defaults[control.dataset.option];
  }
  ditherValue.value = document.getElementById('dither').value;
  requestedOptions = optionsText(currentOptions());
}

const items = [];

function formatBytes(count) {
  if (count < 10000) return `${count.toLocaleString('en')} bytes`;
  if (count < 10 * 1024 * 1024) return `${(count / 1024).toFixed(1)} KB`;
  return `${(count / 1024 / 1024).toFixed(1)} MB`;
}

function baseName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function drawPixels(canvas, rgb) {
  const image = new ImageData(WIDTH, HEIGHT);
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    image.data[j] = rgb[i];
    image.data[j + 1] = rgb[i + 1];
    image.data[j + 2] = rgb[i + 2];
    image.data[j + 3] = 255;
  }
  canvas.getContext('2d').putImageData(image, 0, 0);
}

function showError(item, error) {
  const where = error.offset !== undefined ? `offset ${error.offset}: ` : '';
  item.element.dataset.state = 'error';
  item.errorText.hidden = false;
  item.errorText.textContent = `${item.file.name}: ${where}${error.message}`;
  item.pcp = null;
  updateBatch();
}

function showPicture(item, pixels, caption) {
  drawPixels(item.canvas, pixels);
  item.canvas.setAttribute('aria-label', `${item.file.name} as a pair-coded picture, 100 × 50 pixels`);
  item.caption.textContent = caption;
  item.errorText.hidden = true;
  item.element.dataset.state = 'done';
  updateBatch();
}

// Converts with the options of the moment. A change while the worker is
// at it marks the item for one more conversion once the reply is in, so
// that dragging a slider over a large picture queues no more than that.
async function convertItem(item) {
  item.element.dataset.state = 'working';
  if (item.converting) {
    item.again = true;
    return;
  }
  item.converting = true;
  let reply;
  let options;
  do {
    item.again = false;
    options = currentOptions();
    reply = await ask({ type: 'convert', key: item.key, blob: item.file, options });
    if (!items.includes(item)) return;
  } while (item.again);
  item.converting = false;
  if (reply.width) item.originalCaption.textContent = `original: ${reply.width} × ${reply.height}, ${formatBytes(item.file.size)}`;
  item.element.dataset.options = optionsText(options);
  if (reply.error) {
    showError(item, reply.error);
    return;
  }
  item.pcp = reply.pcp;
  const total = reply.decodeMs + reply.encodeMs;
  item.caption.dataset.decodeMs = reply.decodeMs.toFixed(1);
  item.caption.dataset.encodeMs = reply.encodeMs.toFixed(1);
  const took = reply.decodedBefore
    ? `converted again in ${Math.round(reply.encodeMs)} ms from the pixels decoded before`
    : `${Math.round(total)} ms (the browser decoded it in ${Math.round(reply.decodeMs)} ms, ` +
      `the converter took ${Math.round(reply.encodeMs)} ms)`;
  showPicture(item, reply.pixels, `pair-coded: ${formatBytes(reply.pcp.length)}, ${took}`);
}

async function viewItem(item) {
  item.element.dataset.state = 'working';
  const bytes = new Uint8Array(await item.file.arrayBuffer());
  const reply = await ask({ type: 'view', bytes: bytes.buffer }, [bytes.buffer]);
  if (!items.includes(item)) return;
  if (reply.error) {
    showError(item, reply.error);
    return;
  }
  showPicture(item, reply.pixels, `${formatBytes(item.file.size)}, 100 × 50 pixels`);
}

let nextKey = 1;
function addFile(file) {
  const element = template.content.firstElementChild.cloneNode(true);
  const isPcp = /\.pcp$/i.test(file.name);
  const item = {
    file,
    key: nextKey++,
    kind: isPcp ? 'view' : 'convert',
    element,
    canvas: element.querySelector('canvas'),
    caption: element.querySelector('.converted figcaption'),
    originalCaption: element.querySelector('.original figcaption'),
    errorText: element.querySelector('.error'),
    converting: false,
    again: false,
    pcp: null,
  };
  element.dataset.kind = item.kind;
  element.dataset.name = file.name;
  element.querySelector('.name').textContent = file.name;
  const downloadPcp = element.querySelector('.download-pcp');
  const downloadPng = element.querySelector('.download-png');
  downloadPcp.setAttribute('aria-label', `Download ${baseName(file.name)}.pcp`);
  downloadPng.setAttribute('aria-label', `Download ${baseName(file.name)}.png`);
  element.querySelector('.remove').setAttribute('aria-label', `Remove ${file.name}`);
  if (item.kind === 'convert') {
    const img = element.querySelector('.original img');
    item.url = URL.createObjectURL(file);
    img.src = item.url;
    img.alt = `${file.name}, the original`;
  } else {
    downloadPcp.hidden = true;
  }
  downloadPcp.addEventListener('click', () => {
    if (item.pcp) download(new Blob([item.pcp], { type: 'application/octet-stream' }), `${baseName(file.name)}.pcp`);
  });
  downloadPng.addEventListener('click', () => {
    item.canvas.toBlob((blob) => download(blob, `${baseName(file.name)}.png`), 'image/png');
  });
  element.querySelector('.remove').addEventListener('click', () => removeItem(item));
  results.append(element);
  items.push(item);
  updateBatch();
  return item;
}

function removeItem(item) {
  const index = items.indexOf(item);
  if (index < 0) return;
  items.splice(index, 1);
  item.element.remove();
  if (item.url) URL.revokeObjectURL(item.url);
  if (item.kind === 'convert') ask({ type: 'forget', key: item.key });
  updateBatch();
  (items[Math.min(index, items.length - 1)]?.element.querySelector('.remove') ?? fileInput).focus();
}

function updateBatch() {
  const converted = items.filter((item) => item.kind === 'convert' && item.pcp);
  zipButton.disabled = converted.length === 0;
  clearButton.disabled = items.length === 0;
  const working = items.filter((item) => item.element.dataset.state === 'working').length;
  const failed = items.filter((item) => item.element.dataset.state === 'error').length;
  if (items.length === 0) setStatus('Ready: choose or drop pictures.');
  else if (working > 0) setStatus(`Working on ${working} of ${items.length}…`);
  else setStatus(`${items.length} done${failed ? `, ${failed} with a fault` : ''}.`);
}

// Names in the archive as pcpconvert -o gives them, made unique.
function archiveNames(list) {
  const used = new Set();
  return list.map((item) => {
    const base = baseName(item.file.name);
    let name = `${base}.pcp`;
    for (let n = 2; used.has(name.toLowerCase()); n++) name = `${base} (${n}).pcp`;
    used.add(name.toLowerCase());
    return name;
  });
}

zipButton.addEventListener('click', () => {
  const converted = items.filter((item) => item.kind === 'convert' && item.pcp);
  const names = archiveNames(converted);
  const zip = makeZip(converted.map((item, i) => ({ name: names[i], bytes: item.pcp })));
  download(new Blob([zip], { type: 'application/zip' }), 'pair-coded-pictures.zip');
});

clearButton.addEventListener('click', () => {
  for (const item of [...items]) removeItem(item);
  fileInput.focus();
});

function addFiles(files) {
  for (const file of files) {
    const item = addFile(file);
    if (item.kind === 'convert') convertItem(item);
    else viewItem(item);
  }
}

fileInput.addEventListener('change', () => {
  addFiles([...fileInput.files]);
  fileInput.value = '';
});

// Every change converts again at once: a slider as it moves, a colour as
// it is picked. A list fires both input and change for one choice (and
// some ways of choosing only change): the second finds nothing new.
let requestedOptions = optionsText(currentOptions());
function optionChanged(control) {
  control.dataset.changed = 'true';
  if (control.id === 'dither') ditherValue.value = control.value;
  const options = optionsText(currentOptions());
  if (options === requestedOptions) return;
  requestedOptions = options;
  for (const item of items) if (item.kind === 'convert') convertItem(item);
}
for (const control of optionControls) {
  control.addEventListener('input', () => optionChanged(control));
  control.addEventListener('change', () => optionChanged(control));
}

// Drops anywhere on the page.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  event.preventDefault();
  dragDepth++;
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  if (--dragDepth <= 0) {
    dragDepth = 0;
    document.body.classList.remove('dragging');
  }
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove('dragging');
  addFiles([...event.dataTransfer.files]);
});

ask({ type: 'hello' }).then((reply) => {
  if (reply.error) {
    setStatus(`The converter could not start: ${reply.error.message}.`);
    return;
  }
  showDefaultOptions(reply.defaults);
  document.getElementById('version').textContent = `Library ${reply.version}.`;
  document.body.dataset.ready = 'true';
  updateBatch();
});

// Kept for offline use: served from a web server (not opened as a file).
if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
  navigator.serviceWorker.register('service-worker.js').catch(() => {});
}
