#include <cstring>

#include "captions/caption_table.h"
#include "captions/captions.h"
#include "platform/text.h"

namespace {

// The text of a caption field as it is drawn: its bytes up to the first
// zero, and never its last byte, so that a field filled to the brim still
// ends inside itself.
template <std::size_t size>
std::string_view fieldText(const char (&field)[size]) {
  return {field, strnlen(field, size - 1)};
}

// A picture without an entry draws two empty texts.
std::string_view nameOf(int emoji) {
  return emoji >= 0 && emoji < kEmojiCount ? fieldText(CaptionTable[emoji].name) : std::string_view{};
}

std::string_view commentOf(int emoji) {
  return emoji >= 0 && emoji < kEmojiCount ? fieldText(CaptionTable[emoji].comment) : std::string_view{};
}

}  // namespace

int captionRestHeight(const SaverScene& scene) { return scene.screenHeight / 2 - 5 * scene.tileHeight; }

void drawCaption(SaverScene& scene, Frame& frame, int emoji) {
  const std::string_view name = nameOf(emoji);
  textOut(frame.frameSurface.get(), scene.captionX, scene.captionY, name.data(), static_cast<int>(name.size()));
  if (scene.settings.showComments == 1) {
    // The comment comes with the first name drawn at least a step short of
    // the rest height.
    const int threshold = captionRestHeight(scene) - 11;
    if (scene.captionY > threshold) {
      const std::string_view comment = commentOf(emoji);
      textOut(frame.frameSurface.get(), scene.screenWidth / 2 - 4 * scene.tileWidth,
              scene.screenHeight / 2 + 5 * scene.tileHeight, comment.data(), static_cast<int>(comment.size()));
    }
  }
  scene.captionY += kCaptionStep;
}

std::vector<std::string_view> captionTexts() {
  std::vector<std::string_view> texts;
  for (int emoji = 0; emoji < kEmojiCount; ++emoji) {
    texts.push_back(nameOf(emoji));
    texts.push_back(commentOf(emoji));
  }
  return texts;
}
