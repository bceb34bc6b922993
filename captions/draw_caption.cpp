#include <cstring>

#include "captions/caption_table.h"
#include "captions/captions.h"
#include "platform/text.h"

int captionRestHeight(const SaverScene& scene) { return scene.screenHeight / 2 - 5 * scene.tileHeight; }

void drawCaption(SaverScene& scene, Frame& frame, int emoji) {
  // The texts are copied into buffers of their fixed sizes before drawing;
  // a picture without an entry draws two empty texts.
  char name[sizeof CaptionTable[0].name] = {};
  char comment[sizeof CaptionTable[0].comment] = {};
  if (emoji >= 0 && emoji < kEmojiCount) {
    std::memcpy(name, CaptionTable[emoji].name, sizeof name);
    std::memcpy(comment, CaptionTable[emoji].comment, sizeof comment);
    name[sizeof name - 1] = '\0';
    comment[sizeof comment - 1] = '\0';
  }
  textOut(frame.frameSurface.get(), scene.captionX, scene.captionY, name, static_cast<int>(std::strlen(name)));
  if (scene.settings.showComments == 1) {
    // The comment comes with the first name drawn at least a step short of
    // the rest height.
    const int threshold = captionRestHeight(scene) - 11;
    if (scene.captionY > threshold) {
      textOut(frame.frameSurface.get(), scene.screenWidth / 2 - 4 * scene.tileWidth,
              scene.screenHeight / 2 + 5 * scene.tileHeight, comment, static_cast<int>(std::strlen(comment)));
    }
  }
  scene.captionY += kCaptionStep;
}
