// The page draws frame N of a run exactly as the program's --render draws
// it: every pixel of the canvas equals the program's frame outside the
// boxes of the caption texts, and inside them the browser's text has ink.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { check, openTab, pageUrl, runProgram, waitForTitle, withBrowser } from "./browser.mjs";

// Each case is a size, a clock and the frame to compare: the first frame of
// the first burst, when the name and (with comments) the comment are drawn,
// or a fixed frame. The sizes include one that is no multiple of the tiles.
const cases = [
  { size: "640x480", clock: 1000000000, frame: "first burst" },
  { size: "1024x768", clock: 1234567890, frame: "first burst",
    query: { order: "turn", background: "blue", comments: "1" },
    options: ["--order", "turn", "--background", "blue", "--comments"] },
  { size: "1000x700", clock: 1700000000, frame: "first burst", query: { background: "random", comments: "1" },
    options: ["--background", "random", "--comments"] },
  { size: "333x250", clock: 86399, frame: 7 },
];
// A run long enough to hold a whole picture's show.
const kTracedFrames = 600;

function firstBurst(tracePath) {
  for (const line of readFileSync(tracePath, "utf8").split("\n")) {
    if (line === "") continue;
    const record = JSON.parse(line);
    if (record.phase === 2) return record.frame;
  }
  throw new Error("no picture burst in the traced frames");
}

// Compares the canvas with the program's PNG inside the page, so that no
// picture library is needed here; the PNG's bytes are read without colour
// conversion.
async function compareInPage(tab, pngBase64) {
  return tab.evaluate(async (encoded) => {
    const bytes = Uint8Array.from(atob(encoded), (character) => character.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                          { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const canvas = document.getElementById("scene");
    const width = canvas.width;
    const height = canvas.height;
    const scratch = new OffscreenCanvas(image.width, image.height).getContext("2d");
    scratch.drawImage(image, 0, 0);
    const expected = scratch.getImageData(0, 0, image.width, image.height).data;
    const shown = canvas.getContext("2d").getImageData(0, 0, width, height).data;
    const boxes = tazunekoPage.textBoxes();
    const inBox = (x, y) => boxes.some((box) => x >= box.x && x < box.x + box.width && y >= box.y &&
                                                y < box.y + box.height);
    const outside = [];
    const ink = boxes.map(() => 0);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const at = (y * width + x) * 4;
        const same = shown[at] === expected[at] && shown[at + 1] === expected[at + 1] &&
                     shown[at + 2] === expected[at + 2];
        if (!same && !inBox(x, y)) outside.push([x, y]);
        boxes.forEach((box, index) => {
          if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height &&
              shown[at] === 255 && shown[at + 1] === 255 && shown[at + 2] === 255) {
            ++ink[index];
          }
        });
      }
    }
    return { width, height, imageWidth: image.width, imageHeight: image.height, outside: outside.slice(0, 10),
             outsideCount: outside.length, boxes, ink };
  }, pngBase64);
}

const scratch = mkdtempSync(join(tmpdir(), "tazuneko-web-frames-"));
try {
  await withBrowser(async (browser) => {
    for (const [index, testCase] of cases.entries()) {
      const options = testCase.options || [];
      const common = ["--size", testCase.size, "--clock", String(testCase.clock), ...options];
      const configHome = join(scratch, `config-${index}`);
      let frame = testCase.frame;
      if (frame === "first burst") {
        const trace = join(scratch, `trace-${index}.jsonl`);
        runProgram(["--render", String(kTracedFrames), ...common, "--trace", trace], configHome);
        frame = firstBurst(trace);
      }
      const frames = join(scratch, `frames-${index}`);
      runProgram(["--render", String(frame + 1), ...common, "--frames", frames, "--every", String(Math.max(1, frame))],
                 configHome);
      const png = readFileSync(join(frames, `frame-${String(frame).padStart(6, "0")}.png`)).toString("base64");

      const [width, height] = testCase.size.split("x").map(Number);
      const tab = await openTab(browser, width, height);
      await tab.goto(pageUrl({ clock: testCase.clock, frame, size: testCase.size, ...(testCase.query || {}) }));
      await waitForTitle(tab, `frame ${frame}`);
      const result = await compareInPage(tab, png);
      const what = `${testCase.size} at clock ${testCase.clock}, frame ${frame} ${JSON.stringify(testCase.query || {})}`;
      check(result.width === width && result.height === height && result.imageWidth === width &&
            result.imageHeight === height, `${what}: the canvas and the program's frame are ${testCase.size}`);
      check(result.outsideCount === 0,
            `${what}: equal outside the caption boxes (${result.outsideCount} differ, first ${JSON.stringify(result.outside)})`);
      if (testCase.frame === "first burst") {
        const expectedTexts = options.includes("--comments") ? 2 : 1;
        check(result.boxes.length === expectedTexts, `${what}: ${expectedTexts} caption texts drawn`);
        result.boxes.forEach((box, boxIndex) => {
          check(result.ink[boxIndex] >= 4 * box.text.length,
                `${what}: "${box.text}" has ink in its box at (${box.x}, ${box.y}) (${result.ink[boxIndex]} pixels)`);
        });
      }
      await tab.close();
    }

    // Requests the program's command line refuses are named on the page,
    // which draws nothing and says "error" in its title.
    const refused = [{ frame: "abc" }, { frame: "-1" }, { frame: "1", size: "0x0" }, { frame: "1", size: "20000x20000" },
                     { frame: "1", clock: "soon" }, { frame: "1", clock: "99999999999999999999" },
                     { frame: "100001" }];
    const tab = await openTab(browser, 320, 240);
    for (const query of refused) {
      await tab.goto(pageUrl(query));
      await tab.waitForFunction(() => document.title === "error", { polling: 50, timeout: 60000 });
      const notice = await tab.$eval("#notice", (element) => (element.hidden ? "" : element.textContent));
      check(notice !== "", `${JSON.stringify(query)} is refused: ${notice}`);
    }
  });
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
