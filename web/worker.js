'use strict';
// Conversions off the page's main thread. The browser decodes each picture
// (createImageBitmap, then an OffscreenCanvas for its pixels); the library,
// compiled to WebAssembly, encodes and decodes pair-coded pictures.
importScripts('pcpweb.js');

// The glue's option words (web/pcp_web.cpp), in its order: an option is
// added there, here, and as a control in index.html.
const OPTION_ORDER = ['palette', 'fit', 'gravity', 'background', 'dither'];

// A control's value as its word: a number, or a colour "#RRGGBB" as
// 0xRRGGBB.
function optionWord(value) {
  if (typeof value === 'string' && /^#[0-9a-f]{6}$/i.test(value)) return parseInt(value.slice(1), 16);
  return Number(value) | 0;
}

// The library's defaults by name, a colour as "#rrggbb".
function defaultOptions(module) {
  if (module._pcpweb_option_words() !== OPTION_ORDER.length) throw new Error('the page and its converter do not match');
  const at = module._malloc(4 * OPTION_ORDER.length);
  try {
    module._pcpweb_default_options(at);
    const words = module.HEAP32.subarray(at >> 2, (at >> 2) + OPTION_ORDER.length);
    const options = Object.fromEntries(OPTION_ORDER.map((name, i) => [name, String(words[i])]));
    options.background = `#${words[OPTION_ORDER.indexOf('background')].toString(16).padStart(6, '0')}`;
    return options;
  } finally {
    module._free(at);
  }
}
const ERROR_DAMAGED = 2;

let modulePromise = null;
function loadModule() {
  if (!modulePromise) {
    modulePromise = createPcpModule();
  }
  return modulePromise;
}

// Decoded pictures kept for converting again with other options; the
// oldest go first once their pixels pass this many bytes.
const KEPT_BYTES = 256 * 1024 * 1024;
const kept = new Map();
function keep(key, picture) {
  kept.delete(key);
  kept.set(key, picture);
  let bytes = 0;
  for (const entry of kept.values()) bytes += entry.rgba.byteLength;
  for (const [oldest, entry] of kept) {
    if (bytes <= KEPT_BYTES || kept.size === 1) break;
    bytes -= entry.rgba.byteLength;
    kept.delete(oldest);
  }
}

// The picture's pixels as the browser decodes them: straight RGBA, without
// colour management (pcpconvert applies none) and with EXIF orientation
// applied (as pcpconvert does).
async function decodePicture(blob) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(blob, {
      premultiplyAlpha: 'none',
      colorSpaceConversion: 'none',
      imageOrientation: 'from-image',
    });
  } catch (error) {
    throw new Error('the browser cannot decode this file as a picture');
  }
  const { width, height } = bitmap;
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const rgba = context.getImageData(0, 0, width, height).data;
  return { width, height, rgba };
}

function cString(module, pointer) {
  return module.UTF8ToString(pointer);
}

function lastError(module, code) {
  const message = cString(module, module._pcpweb_error_message());
  const offset = module._pcpweb_error_offset();
  return code === ERROR_DAMAGED ? { message, offset } : { message };
}

// Decodes a pair-coded picture's bytes to RGB pixels, or names its fault.
function decodeFile(module, bytes) {
  const input = module._malloc(Math.max(bytes.length, 1));
  try {
    module.HEAPU8.set(bytes, input);
    const code = module._pcpweb_decode(input, bytes.length);
    if (code !== 0) return { error: lastError(module, code) };
    const pixels = module._pcpweb_pixels();
    return { pixels: module.HEAPU8.slice(pixels, pixels + 100 * 50 * 3) };
  } finally {
    module._free(input);
  }
}

function encodePicture(module, picture, options) {
  const words = Int32Array.from(OPTION_ORDER, (name) => optionWord(options[name]));
  const input = module._malloc(picture.rgba.length);
  const wordsAt = module._malloc(words.byteLength);
  if (input === 0 || wordsAt === 0) {
    module._free(input);
    module._free(wordsAt);
    return { error: { message: 'the picture needs more memory than the page can have' } };
  }
  try {
    module.HEAPU8.set(picture.rgba, input);
    module.HEAP32.set(words, wordsAt >> 2);
    const code = module._pcpweb_encode_rgba(input, picture.width, picture.height, wordsAt);
    if (code !== 0) return { error: lastError(module, code) };
    const file = module._pcpweb_file();
    return { pcp: module.HEAPU8.slice(file, file + module._pcpweb_file_size()) };
  } finally {
    module._free(input);
    module._free(wordsAt);
  }
}

async function convert({ key, blob, options }) {
  const started = performance.now();
  let picture = kept.get(key);
  const decodedBefore = picture !== undefined;
  if (!decodedBefore) {
    picture = await decodePicture(blob);
    keep(key, picture);
  }
  const decoded = performance.now();
  const module = await loadModule();
  const encoded = encodePicture(module, picture, options);
  const finished = performance.now();
  if (encoded.error) return { error: encoded.error, width: picture.width, height: picture.height };
  const shown = decodeFile(module, encoded.pcp);
  if (shown.error) return { error: shown.error };
  return {
    pcp: encoded.pcp,
    pixels: shown.pixels,
    width: picture.width,
    height: picture.height,
    decodedBefore,
    decodeMs: decoded - started,
    encodeMs: finished - decoded,
  };
}

async function view({ bytes }) {
  const module = await loadModule();
  return decodeFile(module, new Uint8Array(bytes));
}

async function handle(request) {
  if (request.type === 'hello') {
    const module = await loadModule();
    return { defaults: defaultOptions(module), version: cString(module, module._pcpweb_version()) };
  }
  if (request.type === 'convert') return convert(request);
  if (request.type === 'view') return view(request);
  if (request.type === 'forget') {
    kept.delete(request.key);
    return {};
  }
  throw new Error(`unknown request ${request.type}`);
}

// Requests run one at a time, in order. A fault that aborts the module (a
// picture larger than its memory can grow to) is reported, and the next
// request gets a fresh module.
let queue = Promise.resolve();
self.onmessage = (event) => {
  const request = event.data;
  queue = queue.then(async () => {
    let reply;
    try {
      reply = await handle(request);
    } catch (error) {
      const aborted = error instanceof WebAssembly.RuntimeError || /abort/i.test(String(error && error.message));
      if (aborted) modulePromise = null;
      reply = {
        error: {
          message: aborted
            ? 'the picture needs more memory than the page can have'
            : String((error && error.message) || error),
        },
      };
    }
    const transfer = [];
    if (reply.pcp) transfer.push(reply.pcp.buffer);
    if (reply.pixels) transfer.push(reply.pixels.buffer);
    self.postMessage({ id: request.id, ...reply }, transfer);
  });
};
