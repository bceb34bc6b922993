// The page's side of Tazuneko: the canvas, the timers and repaints of the
// scene, the captions drawn by the browser's text engine, the settings
// panel, the page's storage and the screen saver mode. The scene itself and
// every rule it follows live in the module (tazuneko.js); this script only
// carries what the module asks for to the browser and back.
"use strict";

const tazunekoPage = (() => {
  // The caption font: the pixel size the program draws its texts at, in the
  // face the page ships beside itself.
  const kTextPixelSize = 16;
  const kTextFont = `${kTextPixelSize}px "Tazuneko Gothic"`;
  // A text pixel is drawn where the browser covers at least half of it:
  // the captions have no grey edges, as in the program.
  const kInkCoverage = 128;
  // How long the window's size must stay still before the scene takes it.
  const kResizeSettleMs = 200;
  // The settings panel's pixels per dialog unit.
  const kDialogUnit = 1.75;

  const canvas = document.getElementById("scene");
  const context = canvas.getContext("2d");
  const textCanvas = document.createElement("canvas");
  const textContext = textCanvas.getContext("2d", { willReadFrequently: true });
  const cp932 = new TextDecoder("shift_jis");
  const query = new URLSearchParams(location.search);
  const reproducible = query.has("frame");

  const timers = new Map();
  let paintRequested = false;
  let moduleIsReady = false;
  let fontIsReady = false;
  let sceneRunning = false;
  let saverActive = false;
  let saverWanted = query.get("saver") === "1";
  let resizeTimer = 0;
  let noSceneShown = false;

  function module() {
    return globalThis.Module;
  }

  function notice(text) {
    const element = document.getElementById("notice");
    element.textContent = text;
    element.hidden = text === "";
  }

  // ---- The scene's window: canvas, timers, repaints.

  function canvasSize() {
    return [Math.max(1, window.innerWidth), Math.max(1, window.innerHeight), window.devicePixelRatio || 1];
  }

  function fitCanvas(width, height) {
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
  }

  function startLiveScene() {
    const [width, height, ratio] = canvasSize();
    sceneRunning = module()._pageStartScene(width, height, ratio) !== 0;
    fitCanvas(width, height);
    if (!sceneRunning) {
      notice(`There is not enough memory for a scene of ${width} x ${height}.`);
      noSceneShown = true;
    } else if (noSceneShown) {
      notice("");
      noSceneShown = false;
    }
  }

  // A new size keeps the saver that runs, windowed or full screen; its
  // scene starts anew when the size asks for it.
  function resizeLiveScene() {
    const [width, height, ratio] = canvasSize();
    module()._pageResize(width, height, ratio);
    fitCanvas(width, height);
  }

  // Shows the rectangles `rects` (x, y, width, height each) of the frame
  // the module holds at `pixels`; the rest of the canvas already shows it.
  function showFrame(heap, pixels, width, height, rects) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const frame = new ImageData(new Uint8ClampedArray(heap.buffer, pixels, width * height * 4), width, height);
    for (let at = 0; at < rects.length; at += 4) {
      context.putImageData(frame, 0, 0, rects[at], rects[at + 1], rects[at + 2], rects[at + 3]);
    }
  }

  // A timer fires every period until it is killed or set again, as the
  // scene's window timer does; while the page is hidden it holds its tick
  // back and delivers it when the page is seen again.
  function setTimer(id, milliseconds) {
    killTimer(id);
    const timer = { milliseconds, pending: false, handle: 0 };
    const fire = () => {
      if (document.hidden) {
        timer.pending = true;
        return;
      }
      timer.handle = setTimeout(fire, timer.milliseconds);
      module()._pageTimerFired(id);
    };
    timer.fire = fire;
    timer.handle = setTimeout(fire, milliseconds);
    timers.set(id, timer);
  }

  function killTimer(id) {
    const timer = timers.get(id);
    if (timer) clearTimeout(timer.handle);
    timers.delete(id);
  }

  function resumeTimers() {
    for (const timer of timers.values()) {
      if (timer.pending) {
        timer.pending = false;
        timer.fire();
      }
    }
  }

  // Repaint requests made during one message are answered by one paint,
  // right after it.
  function requestPaint() {
    if (paintRequested) return;
    paintRequested = true;
    queueMicrotask(() => {
      paintRequested = false;
      module()._pagePaint();
    });
  }

  // ---- Captions.

  let textBoxes = [];

  function forgetTextBoxes() {
    textBoxes = [];
  }

  // Draws code-page-932 text with its top-left corner at (x, y) into a
  // bitmap of the module's memory, in `colour` (0xFFRRGGBB), painting only
  // the strokes.
  function drawText(heap, pixels, width, height, x, y, textAddress, length, colour) {
    const text = cp932.decode(heap.slice(textAddress, textAddress + length));
    textContext.font = kTextFont;
    const metrics = textContext.measureText(text);
    const ascent = Math.round(metrics.fontBoundingBoxAscent);
    const boxWidth = Math.max(1, Math.ceil(metrics.width));
    const boxHeight = Math.max(1, ascent + Math.round(metrics.fontBoundingBoxDescent));
    // A reproducible frame keeps where its texts went, for whoever compares
    // it with the program's own frame.
    if (reproducible) textBoxes.push({ x, y, width: boxWidth, height: boxHeight, text });
    if (textCanvas.width < boxWidth || textCanvas.height < boxHeight) {
      textCanvas.width = Math.max(textCanvas.width, boxWidth);
      textCanvas.height = Math.max(textCanvas.height, boxHeight);
    }
    textContext.clearRect(0, 0, textCanvas.width, textCanvas.height);
    textContext.font = kTextFont;
    textContext.fillStyle = "#fff";
    textContext.textBaseline = "alphabetic";
    textContext.fillText(text, 0, ascent);
    const ink = textContext.getImageData(0, 0, boxWidth, boxHeight).data;
    const target = new Uint32Array(heap.buffer, pixels, width * height);
    for (let row = 0; row < boxHeight; ++row) {
      const targetY = y + row;
      if (targetY < 0 || targetY >= height) continue;
      for (let column = 0; column < boxWidth; ++column) {
        const targetX = x + column;
        if (targetX < 0 || targetX >= width) continue;
        if (ink[(row * boxWidth + column) * 4 + 3] >= kInkCoverage) target[targetY * width + targetX] = colour;
      }
    }
  }

  // ---- Storage: the settings file's five keys under their own names.

  function storedValue(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (error) {
      return null;
    }
  }

  function storeValue(key, value) {
    try {
      window.localStorage.setItem(key, value);
      return null;
    } catch (error) {
      return String(error && error.message ? error.message : error);
    }
  }

  // ---- The settings panel, built from the dialog's template.

  const kStyle = {
    defaultPushButton: 1 << 0,
    pushButton: 1 << 1,
    groupBox: 1 << 2,
    autoRadioButton: 1 << 3,
    pushLike: 1 << 4,
    startsGroup: 1 << 6,
    tabStop: 1 << 7,
  };
  const kIdOk = 1;
  const kIdCancel = 2;
  const radios = new Map();
  const panel = document.getElementById("panel");

  function place(element, control) {
    element.classList.add("control");
    element.style.left = `${control.x * kDialogUnit}px`;
    element.style.top = `${control.y * kDialogUnit}px`;
    element.style.width = `${control.width * kDialogUnit}px`;
    element.style.height = `${control.height * kDialogUnit}px`;
  }

  function buildPanel() {
    const dialog = JSON.parse(module().ccall("pageDialogTemplate", "string", [], []));
    const title = document.createElement("div");
    title.className = "title";
    title.textContent = dialog.title;
    const client = document.createElement("div");
    client.className = "client";
    client.style.width = `${dialog.width * kDialogUnit}px`;
    client.style.height = `${dialog.height * kDialogUnit}px`;
    let group = 0;
    for (const control of dialog.controls) {
      if (control.style & kStyle.startsGroup) ++group;
      let element;
      if (control.style & kStyle.groupBox) {
        element = document.createElement("fieldset");
        const legend = document.createElement("legend");
        legend.textContent = control.text;
        element.append(legend);
      } else if (control.style & kStyle.autoRadioButton) {
        element = document.createElement("label");
        if (control.style & kStyle.pushLike) element.classList.add("push-like");
        const input = document.createElement("input");
        input.type = "radio";
        input.name = `group-${group}`;
        input.id = `control-${control.id}`;
        // Only the template's tab stops take the focus from the Tab key.
        input.tabIndex = control.style & kStyle.tabStop ? 0 : -1;
        input.addEventListener("click", () => command(control.id));
        element.append(input, control.text);
        radios.set(control.id, input);
      } else {
        element = document.createElement("button");
        element.type = "button";
        element.id = `control-${control.id}`;
        element.textContent = control.text;
        element.addEventListener("click", () => command(control.id));
      }
      place(element, control);
      client.append(element);
    }
    panel.append(title, client);
    panel.addEventListener("keydown", (event) => {
      event.stopPropagation();
      if (event.key === "Escape") command(kIdCancel);
      else if (event.key === "Enter" && event.target.tagName !== "BUTTON") command(kIdOk);
    });
  }

  function openSettings() {
    if (!moduleIsReady || !panel.hidden) return;
    if (radios.size === 0) buildPanel();
    for (const input of radios.values()) input.checked = false;
    panel.hidden = false;
    module()._pageDialogOpen();
    document.getElementById(`control-${kIdOk}`).focus();
  }

  // A command that closed the panel starts the scene again once the module
  // has finished with it, so that the new scene reads what OK saved.
  function command(id) {
    module()._pageDialogCommand(id);
    if (panel.hidden && !reproducible && sceneRunning) startLiveScene();
  }

  function checkButton(id, checked) {
    const input = radios.get(id);
    if (input) input.checked = checked;
  }

  function isButtonChecked(id) {
    const input = radios.get(id);
    return input ? input.checked : false;
  }

  function closeDialog() {
    panel.hidden = true;
  }

  function openDocument(name) {
    window.open(`help/${encodeURIComponent(name)}`, "_blank", "noopener");
  }

  function showWarning(text) {
    window.alert(text);
  }

  // ---- The screen saver mode.

  function enterSaver() {
    if (saverActive || document.fullscreenElement || !document.documentElement.requestFullscreen) return;
    document.documentElement.requestFullscreen().then(
      () => {
        saverActive = true;
        const [width, height, ratio] = canvasSize();
        module()._pageSaverBegin(width, height, ratio);
        fitCanvas(width, height);
        document.body.classList.add("saver");
      },
      (error) => notice(`Full screen was refused: ${error.message}`));
  }

  // The saver's input goes to the module in the screen's pixels, where
  // the pointer's slack is counted, whatever the page's zoom.
  function saverInput(kind, event) {
    if (!saverActive) return false;
    const ratio = window.devicePixelRatio || 1;
    const x = Math.round((event.clientX || 0) * ratio);
    const y = Math.round((event.clientY || 0) * ratio);
    if (module()._pageSaverInput(kind, x, y) !== 0) {
      saverActive = false;
      document.exitFullscreen().catch(() => {});
    }
    return true;
  }

  document.addEventListener("fullscreenchange", () => {
    if (document.fullscreenElement) return;
    // Full screen left by the browser (its own key, another window) ends the
    // saver as input would.
    if (saverActive) module()._pageSaverLeave();
    saverActive = false;
    document.body.classList.remove("saver");
  });
  document.addEventListener("keydown", (event) => {
    if (saverInput(0, event)) {
      event.preventDefault();
      return;
    }
    if (reproducible || event.ctrlKey || event.altKey || event.metaKey) return;
    if (saverWanted || event.key === "f") {
      saverWanted = false;
      event.preventDefault();
      enterSaver();
    }
  });
  document.addEventListener("pointerdown", (event) => {
    if (saverInput(1, event)) {
      event.preventDefault();
      return;
    }
    if (saverWanted && !reproducible) {
      saverWanted = false;
      enterSaver();
    }
  });
  document.addEventListener("pointermove", (event) => saverInput(2, event));
  document.addEventListener("wheel", (event) => saverInput(3, event), { passive: true });
  document.getElementById("saver").addEventListener("click", (event) => {
    event.stopPropagation();
    enterSaver();
  });
  document.getElementById("open-settings").addEventListener("click", openSettings);
  document.addEventListener("visibilitychange", () => {
    if (!document.hidden) resumeTimers();
  });
  window.addEventListener("resize", () => {
    if (reproducible || !moduleIsReady || !fontIsReady) return;
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(resizeLiveScene, kResizeSettleMs);
  });

  // ---- The start.

  function applyOverrides() {
    const word = (name) => query.get(name) || "";
    const warnings = module().ccall("pageSetOverrides", "string", ["string", "string", "string"],
                                    [word("order"), word("background"), word("comments")]);
    if (warnings !== "") notice(`Ignored in the address: ${warnings}`);
  }

  function renderRequestedFrame() {
    document.body.classList.add("reproducible");
    const frame = query.get("frame") || "";
    const error = module().ccall("pageRenderFrame", "string", ["string", "string", "string"],
                                 [frame, query.get("clock") || "", query.get("size") || ""]);
    if (error !== "") {
      notice(error);
      document.title = "error";
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = `${canvas.width / ratio}px`;
    canvas.style.height = `${canvas.height / ratio}px`;
    document.title = `frame ${frame}`;
  }

  function startWhenReady() {
    if (!moduleIsReady || !fontIsReady) return;
    applyOverrides();
    if (reproducible) renderRequestedFrame();
    else startLiveScene();
  }

  document.fonts.load(kTextFont).then(
    () => {},
    () => notice("The caption font could not be loaded; the captions use the browser's own font."))
    .finally(() => {
      fontIsReady = true;
      startWhenReady();
    });

  function moduleReady() {
    moduleIsReady = true;
    startWhenReady();
  }

  return {
    setTimer, killTimer, requestPaint, showFrame, drawText, forgetTextBoxes, storedValue, storeValue,
    checkButton, isButtonChecked, closeDialog, openDocument, showWarning, moduleReady,
    textBoxes: () => textBoxes,
    saverActive: () => saverActive,
  };
})();
