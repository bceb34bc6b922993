// The page draws frame N of a run exactly as the program's --render draws
// it: every pixel of the canvas equals the program's frame outside the
// boxes of the caption texts, and inside them the browser's text has ink.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { check, compareWithProgram, openTab, pageUrl, runProgram, waitForTitle, withBrowser } from "./browser.mjs";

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

      const [width, height] = testCase.size.split("x").map(Number);
      const tab = await openTab(browser, width, height);
      await tab.goto(pageUrl({ clock: testCase.clock, frame, size: testCase.size, ...(testCase.query || {}) }));
      await waitForTitle(tab, `frame ${frame}`);
      if (index === 0) {
        check(await tab.evaluate(() => [...document.fonts].some((face) => face.family.includes("Tazuneko Gothic") &&
                                                                          face.status === "loaded")),
              "the captions' font is the one shipped beside the page, loaded");
      }
      const result = await compareWithProgram(tab, join(frames, `frame-${String(frame).padStart(6, "0")}.png`));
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
