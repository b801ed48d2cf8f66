// SPDX-License-Identifier: GPL-3.0-or-later
// The TextMate grammar (under vscode-textmate with vscode-oniguruma, as VS Code runs it)
// and the notebook's CodeMirror mode (kernel.js under CodeMirror 5's runMode) on the texts
// that lex_examples.py wrote with the class Pygments gives each character: every grammar
// must give the same classes.
//
// Usage: node grammars.js DUMP.json TMLANGUAGE.json KERNEL.js
"use strict";
const fs = require("fs");
const path = require("path");
const Module = require("module");
const vsctm = require("vscode-textmate");
const oniguruma = require("vscode-oniguruma");

const [dumpPath, grammarPath, kernelJsPath] = process.argv.slice(2);
const examples = JSON.parse(fs.readFileSync(dumpPath, "utf8"));
let failures = 0;

// Pygments' classes (lex_examples.py): E error, D directive, C comment, S string, N number,
// A constant, W operator word, K keyword, B built-in, O operator, "-" the rest.
function textmateClass(scopes) {
  const s = scopes.join(" ");
  const order = [
    [/\binvalid\./, "E"], [/\bmeta\.preprocessor\./, "D"], [/\bcomment\./, "C"],
    [/\bstring\./, "S"], [/\bconstant\.numeric\./, "N"], [/\bconstant\.language\./, "A"],
    [/\bkeyword\.operator\.word\./, "W"], [/\bkeyword\.control\./, "K"],
    [/\bsupport\.function\.builtin\./, "B"], [/\bkeyword\.operator\./, "O"],
  ];
  for (const [re, c] of order) if (re.test(s)) return c;
  return "-";
}

// CodeMirror's styles are fewer: an operator word is a keyword there.
const codemirrorClass = {
  error: "E", meta: "D", comment: "C", string: "S", number: "N", atom: "A", keyword: "K",
  builtin: "B", operator: "O",
};
const coarse = (classes) => classes.replace(/W/g, "K");

// Spaces carry no class that matters.
function compare(what, name, text, got, want) {
  for (let i = 0; i < text.length; i++) {
    if (/\s/.test(text[i])) continue;
    if (got[i] !== want[i]) {
      const line = text.slice(0, i).split("\n").length;
      const start = text.lastIndexOf("\n", i - 1) + 1;
      let end = text.indexOf("\n", i);
      if (end < 0) end = text.length;
      console.log(`FAIL ${what}: ${name}:${line}: column ${i - start + 1} is ${got[i]}, ` +
                  `Pygments says ${want[i]}\n  ${text.slice(start, end)}\n  ` +
                  `${got.slice(start, end)} (${what})\n  ${want.slice(start, end)} (Pygments)`);
      failures++;
      return;
    }
  }
}

async function textmate() {
  const wasmFile = path.join(path.dirname(require.resolve("vscode-oniguruma")), "onig.wasm");
  const wasm = fs.readFileSync(wasmFile);
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scope) => scope === "source.tavro"
      ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, "utf8"), grammarPath) : null,
  });
  const grammar = await registry.loadGrammar("source.tavro");
  for (const [name, { text, classes }] of Object.entries(examples)) {
    let stack = vsctm.INITIAL;
    let got = "";
    for (const line of text.split("\n")) {
      const r = grammar.tokenizeLine(line, stack);
      for (const t of r.tokens) {
        const end = Math.min(t.endIndex, line.length);
        got += textmateClass(t.scopes).repeat(Math.max(0, end - t.startIndex));
      }
      got += "-";
      stack = r.ruleStack;
    }
    compare("TextMate", name, text, got, classes);
  }
}

// CodeMirror's node runner, standing in for the editor: simple.js and kernel.js get it as
// "codemirror/lib/codemirror", as the notebook's require.js gives them the editor.
function codemirror() {
  const CodeMirror = require("codemirror/addon/runmode/runmode.node.js");
  const editorPath = require.resolve("codemirror/lib/codemirror");
  const cached = new Module(editorPath);
  cached.exports = CodeMirror;
  cached.loaded = true;
  require.cache[editorPath] = cached;
  require("codemirror/addon/mode/simple.js");
  let kernel = null;
  const define = (deps, factory) => { kernel = factory(CodeMirror); };
  new Function("define", fs.readFileSync(kernelJsPath, "utf8"))(define);
  kernel.onload();
  if (CodeMirror.mimeModes["text/x-tavro"] !== "tavro") {
    console.log("FAIL CodeMirror: kernel.js defines no MIME type text/x-tavro");
    failures++;
  }
  for (const [name, { text, classes }] of Object.entries(examples)) {
    let got = "";
    CodeMirror.runMode(text, "tavro", (token, style) => {
      const c = (style && codemirrorClass[style.split(" ")[0]]) || "-";
      got += c.repeat(token.length);
    });
    // A cell is no file: its first "#!" line is a "#" and a directive there.
    const skip = text.startsWith("#!") ? text.indexOf("\n") + 1 : 0;
    compare("CodeMirror", name, text.slice(skip), got.slice(skip), coarse(classes).slice(skip));
  }
}

// The extension's language configuration: the comment mark, and the lines after which
// the editor indents and at which it takes the indent back.
function languageConfiguration() {
  const file = path.join(path.dirname(grammarPath), "..", "language-configuration.json");
  const conf = JSON.parse(fs.readFileSync(file, "utf8"));
  const more = new RegExp(conf.indentationRules.increaseIndentPattern);
  const less = new RegExp(conf.indentationRules.decreaseIndentPattern);
  const cases = [
    ["for i in [1 .. n] do", more, true], ["if x > 1 then  $ big", more, true],
    ["else", more, true], ["f := func(a, b);", more, true], ["program demo;", more, true],
    ["x := 1;", more, false], ["print(\"do\");", more, false], ["end;", less, true],
    ["  elseif y then", less, true], ["endx := 1;", less, false],
  ];
  if (conf.comments.lineComment !== "$") {
    console.log("FAIL language configuration: the line comment is not $");
    failures++;
  }
  for (const [line, re, want] of cases) {
    if (re.test(line) !== want) {
      console.log(`FAIL language configuration: ${re} on ${JSON.stringify(line)} is ${!want}`);
      failures++;
    }
  }
}

textmate().then(() => {
  codemirror();
  languageConfiguration();
  const n = Object.keys(examples).length;
  console.log(`${n} texts tokenized by the TextMate grammar and the CodeMirror mode`);
  process.exit(failures ? 1 : 0);
}).catch((e) => {
  console.log(e);
  process.exit(1);
});
