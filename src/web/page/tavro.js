// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the interpreter: the console (output, the input line with its prompt
// and history), the graph canvas, the files of the page, Interrupt and Share. The
// interpreter (tavro-web.js) calls the Tavro object; the page calls its web_ functions.
// Nothing typed or carried in a link is ever run until the user presses Enter.
'use strict';

var Tavro = (function() {
  var output = document.getElementById('output');
  var input = document.getElementById('input');
  var promptEl = document.getElementById('prompt');
  var status = document.getElementById('status');
  var interruptButton = document.getElementById('interrupt');
  var canvas = document.getElementById('graph');
  var context = canvas.getContext('2d');
  var files = document.getElementById('files');

  var waiting = false;  // the interpreter waits for a line
  var currentPrompt = '>';
  var queue = [];  // lines typed ahead, handed over one prompt at a time
  var history = [];
  var historyAt = 0;
  var ended = false;
  var still = '';
  var frame = null;  // the canvas's pending refresh: [pixels, width, height]
  var picking = false;
  var pickX = 0, pickY = 0;

  // Output is appended as it comes; the browser shows it at its next turn, scrolled to
  // its end once a frame (reading the height after every piece would lay it out each time).
  var scrollPending = false;
  function put(text) {
    output.appendChild(document.createTextNode(text));
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(function() {
      scrollPending = false;
      output.scrollTop = output.scrollHeight;
    });
  }

  function setStatus() {
    var running = !waiting && !ended;
    interruptButton.disabled = ended || (waiting && currentPrompt === '>');
    status.className = running ? 'running' : '';
    if (ended) status.textContent = 'The session has ended: reload the page for a new one.';
    else if (picking)
      status.textContent = 'Pick a point in the graph window (click, or a key over it)';
    else if (running) status.textContent = still || 'Running\u2026';
    else status.textContent = '';
    input.disabled = ended;
  }

  function handOver() {
    if (!waiting || queue.length === 0) return;
    var line = queue.shift();
    put(currentPrompt + ' ' + line + '\n');
    waiting = false;
    still = '';
    setStatus();
    var n = Module.lengthBytesUTF8(line) + 1;
    var p = Module._malloc(n);
    Module.stringToUTF8(line, p, n);
    Module._web_submit(p);
    Module._free(p);
  }

  // The interpreter waits at a prompt: ">", ">>", "?" or "??".
  // When the interpreter last waited (milliseconds since the page began loading), for
  // the benchmarks: the first time is the page's start-up.
  var times = {firstPrompt: null, lastPrompt: null};

  function prompt(word) {
    times.lastPrompt = performance.now();
    if (times.firstPrompt === null) times.firstPrompt = times.lastPrompt;
    currentPrompt = word;
    promptEl.textContent = word + ' ';
    waiting = true;
    still = '';
    setStatus();
    refreshFiles();
    if (queue.length) setTimeout(handOver, 0);
  }

  function submit() {
    var text = input.value.replace(/\r\n?/g, '\n');
    input.value = '';
    fitInput();
    var lines = text.split('\n');
    if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
    lines.forEach(function(l) {
      queue.push(l);
      if (l !== '') history.push(l);
    });
    historyAt = history.length;
    handOver();
  }

  function fitInput() { input.rows = Math.max(1, Math.min(12, input.value.split('\n').length)); }

  input.addEventListener('keydown', function(e) {
    if (e.key === 'Enter' && !e.shiftKey) {
      e.preventDefault();
      submit();
    } else if ((e.key === 'ArrowUp' || e.key === 'ArrowDown') && input.value.indexOf('\n') < 0) {
      if (history.length === 0) return;
      e.preventDefault();
      historyAt += e.key === 'ArrowUp' ? -1 : 1;
      historyAt = Math.max(0, Math.min(history.length, historyAt));
      input.value = historyAt < history.length ? history[historyAt] : '';
    } else if (e.key === 'c' && e.ctrlKey && input.selectionStart === input.selectionEnd) {
      e.preventDefault();
      interrupt();
    }
  });
  input.addEventListener('input', fitInput);
  document.getElementById('console-pane').addEventListener('click', function() {
    if (window.getSelection().toString() === '') input.focus();
  });

  function interrupt() {
    if (ended) return;
    queue = [];
    Module._web_interrupt();
  }
  interruptButton.addEventListener('click', interrupt);

  // The still-running box: 1 up, 2 the memory in use, 0 down.
  function stillRunning(state, bytes) {
    still = state === 0 ? '' :
        state === 1     ? 'Still running\u2026' :
                          'Still running\u2026 ' + bytes + ' bytes in use';
    setStatus();
  }

  function message(text, caption) { put(caption + ': ' + text + '\n'); }

  // The graph: the raster's bytes shown on the canvas at the next animation frame.
  function show(pixels, width, height) {
    var first = frame === null;
    frame = [pixels, width, height];
    if (first) requestAnimationFrame(paint);
  }

  function paint() {
    if (!frame) return;
    var ptr = frame[0], w = frame[1], h = frame[2];
    frame = null;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    var bytes = Module.HEAPU8.subarray(ptr, ptr + w * h);
    var image = context.createImageData(w, h);
    var d = image.data;
    for (var i = 0, j = 0; i < bytes.length; i++, j += 4) {
      d[j] = d[j + 1] = d[j + 2] = bytes[i];
      d[j + 3] = 255;
    }
    context.putImageData(image, 0, 0);
  }

  function canvasPoint(e) {
    var r = canvas.getBoundingClientRect();
    return [
      // The canvas's pixels inside its border, however the page scales it.
      Math.floor((e.clientX - r.left - canvas.clientLeft) * canvas.width / canvas.clientWidth),
      Math.floor((e.clientY - r.top - canvas.clientTop) * canvas.height / canvas.clientHeight)
    ];
  }

  function pick(on, x, y) {
    picking = !!on;
    pickX = x;
    pickY = y;
    canvas.classList.toggle('picking', picking);
    if (picking) canvas.focus();
    else input.focus();
    setStatus();
  }
  canvas.addEventListener('mousemove', function(e) {
    if (!picking) return;
    var p = canvasPoint(e);
    pickX = p[0];
    pickY = p[1];
  });
  canvas.addEventListener('click', function(e) {
    if (!picking) return;
    var p = canvasPoint(e);
    Module._web_pick(p[0], p[1], 13);
  });
  canvas.addEventListener('keydown', function(e) {
    if (!picking || e.key.length !== 1 && e.key !== 'Enter') return;
    e.preventDefault();
    Module._web_pick(pickX, pickY, e.key === 'Enter' ? 13 : e.key.charCodeAt(0) & 255);
  });

  function exit(code) {
    ended = true;
    waiting = false;
    promptEl.textContent = '';
    setStatus();
  }

  // The page's files: the interpreter's working folder in memory, kept while the page is.
  function refreshFiles() {
    if (!Module.FS) return;
    var names;
    try {
      names = Module.FS.readdir('.')
                  .filter(function(n) {
                    return n !== '.' && n !== '..' && Module.FS.isFile(Module.FS.stat(n).mode);
                  })
                  .sort();
    } catch (e) {
      return;
    }
    files.textContent = '';
    names.forEach(function(n) {
      var li = document.createElement('li');
      li.textContent = n;
      var a = document.createElement('a');
      a.textContent = 'download';
      a.href = '#';
      a.addEventListener('click', function(e) {
        e.preventDefault();
        download(n);
      });
      li.appendChild(a);
      files.appendChild(li);
    });
  }

  function download(name) {
    var data = Module.FS.readFile(name);
    var url = URL.createObjectURL(new Blob([data], {type: 'text/plain'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 1000);
  }

  // A plain file name only: uploads land in the working folder.
  function safeName(name) {
    var base = name.replace(/^.*[\\/]/, '');
    return base === '' || base === '.' || base === '..' ? null : base;
  }

  document.getElementById('upload').addEventListener('change', function(e) {
    Array.prototype.forEach.call(e.target.files, function(f) {
      var name = safeName(f.name);
      if (!name) return;
      f.arrayBuffer().then(function(buf) {
        Module.FS.writeFile(name, new Uint8Array(buf));
        refreshFiles();
      });
    });
    e.target.value = '';
  });

  // Shareable programs: #code= carries UTF-8 text in base64url. The page only loads it
  // into the input box.
  function encode(text) {
    var bytes = new TextEncoder().encode(text), s = '';
    for (var i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
    return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function decode(code) {
    var s = atob(code.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    return new TextDecoder('utf-8', {fatal: false}).decode(bytes);
  }

  function loadFromLink() {
    var m = /(?:^#|&)code=([A-Za-z0-9_-]*)/.exec(location.hash);
    if (!m) return;
    try {
      input.value = decode(m[1]);
    } catch (e) {
      return;
    }
    fitInput();
  }

  document.getElementById('share').addEventListener('click', function() {
    var text = input.value !== '' ? input.value : history.join('\n');
    var link = location.href.replace(/#.*$/, '') + '#code=' + encode(text);
    var row = document.getElementById('share-row');
    var field = document.getElementById('share-link');
    field.value = link;
    row.hidden = false;
    field.select();
    if (navigator.clipboard) navigator.clipboard.writeText(link).catch(function() {});
  });

  document.getElementById('manual-toggle').addEventListener('click', function() {
    var m = document.getElementById('manual');
    m.hidden = !m.hidden;
  });

  loadFromLink();
  window.addEventListener('hashchange', loadFromLink);
  input.focus();

  return {
    put: put,
    prompt: prompt,
    still: stillRunning,
    message: message,
    show: show,
    pick: pick,
    exit: exit,
    encode: encode,
    times: times
  };
})();

var Module = {
  print: function(t) { Tavro.put(t + '\n'); },
  printErr: function(t) { console.warn(t); },
};

// From a local folder the browser fetches no file: the module then comes as a script.
(function() {
function start() {
  var s = document.createElement('script');
  s.src = 'tavro-web.js';
  document.body.appendChild(s);
}
if (location.protocol !== 'file:') {
  start();
  return;
}
var w = document.createElement('script');
w.src = 'tavro-wasm.js';
w.onload = function() {
  var s = atob(TAVRO_WASM_BASE64), bytes = new Uint8Array(s.length);
  for (var i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
  Module.wasmBinary = bytes;
  start();
};
document.body.appendChild(w);
})();
