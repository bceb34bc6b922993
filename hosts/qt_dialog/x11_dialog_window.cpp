/*
 * Talks to the X server through Qt's own xcb connection, for what the dialog needs outside Qt:
 * hints and a legacy title on its window, the owner's position, and notice of the owner's end.
 * Each entry point gets the connection from x11Connection and does nothing, or returns nothing,
 * when there is none. Titles pass through compoundText, which converts character by character and
 * gives up as a whole at the first one it cannot encode. OwnerWatch asks the server for the
 * owner's structure events and picks out its destruction as a native event filter.
 */
#include "hosts/qt_dialog/x11_dialog_window.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <iconv.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Designations of compound text: a 94-character set of two bytes to the
// right half (JIS X 0208) and the right half of Latin-1 (ISO 8859-1). The
// left half stays ASCII, as a compound text begins.
constexpr char kDesignateJisRight[] = "\x1b$)B";
constexpr char kDesignateLatin1Right[] = "\x1b-A";

// Motif window manager hints: the flags say that functions and decorations
// are given; moving and closing are the only functions, a border, a title
// and a window menu the only decorations.
constexpr std::uint32_t kMotifFunctionsAndDecorations = 0x1 | 0x2;
constexpr std::uint32_t kMotifMoveAndClose = 0x4 | 0x20;
constexpr std::uint32_t kMotifBorderTitleAndMenu = 0x2 | 0x8 | 0x10;

// Null without a GUI application or on a platform other than X11, such as Wayland. The connection
// belongs to Qt and must not be closed here.
xcb_connection_t* x11Connection() {
  auto* application = qGuiApp;
  if (application == nullptr) return nullptr;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Waits for the server's answer. The 0 lets the server create a name it does not know yet;
// XCB_ATOM_NONE comes back only when the request fails.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return found;
}

// The two bytes of one character in EUC-JP's JIS X 0208 form, or nothing.
std::optional<QByteArray> jisRightHalf(iconv_t converter, const QString& character) {
  QByteArray input = character.toUtf8();
  char output[8];
  char* in = input.data();
  char* out = output;
  std::size_t inLeft = static_cast<std::size_t>(input.size());
  std::size_t outLeft = sizeof output;
  // Puts the converter back in its initial state, as it is shared by all characters of a text and
  // an earlier one may have failed.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return {};
  const QByteArray bytes(output, static_cast<int>(out - output));
  // EUC-JP also has two-byte forms that are not JIS X 0208: half-width katakana start with 0x8E,
  // below 0xA1, and are turned down here. ASCII gives one byte and JIS X 0212 three, so the size
  // rules them out.
  if (bytes.size() != 2 || static_cast<unsigned char>(bytes[0]) < 0xA1 || static_cast<unsigned char>(bytes[1]) < 0xA1) {
    return {};
  }
  return bytes;
}

}  // namespace

std::optional<QByteArray> compoundText(const QString& text) {
  iconv_t converter = iconv_open("EUC-JP", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  enum class RightHalf { Latin1, Jis };
  // The set now in the right half. Compound text begins with Latin-1 there, so "é" alone is just
  // E9, while "あé" becomes ESC $ ) B, A4 A2, ESC - A, E9: a designation is written only when the
  // set changes.
  RightHalf right = RightHalf::Latin1;
  QByteArray encoded;
  bool representable = true;
  for (int i = 0; i < text.size() && representable; ++i) {
    const char32_t code = text[i].unicode();
    if (code == '\t' || code == '\n' || (code >= 0x20 && code < 0x7F)) {
      // ASCII lies in the left half, which no designation here touches, so it leaves `right` as it
      // is.
      encoded += static_cast<char>(code);
    } else if (code >= 0xA0 && code <= 0xFF) {
      if (right != RightHalf::Latin1) encoded += kDesignateLatin1Right;
      right = RightHalf::Latin1;
      // The code point of a Latin-1 character is also its byte. Being tested first, Latin-1 wins
      // for characters that both sets hold, such as "×".
      encoded += static_cast<char>(code);
    } else if (const std::optional<QByteArray> jis = jisRightHalf(converter, text.mid(i, 1))) {
      if (right != RightHalf::Jis) encoded += kDesignateJisRight;
      right = RightHalf::Jis;
      encoded += *jis;
    } else {
      representable = false;
    }
  }
  iconv_close(converter);
  if (!representable) return {};
  return encoded;
}

void describeDialogWindow(unsigned long window, const QString& title) {
  xcb_connection_t* connection = x11Connection();
  if (connection == nullptr) return;
  const xcb_atom_t motifHints = atom(connection, "_MOTIF_WM_HINTS");
  // Flags, functions, decorations, input mode and status, in the order the property lays down; the
  // last two stay 0 as the flags do not announce them. The property's atom serves as its type too.
  const std::uint32_t hints[5] = {kMotifFunctionsAndDecorations, kMotifMoveAndClose, kMotifBorderTitleAndMenu, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), motifHints, motifHints, 32,
                      5, hints);
  const std::optional<QByteArray> compound = compoundText(title);
  const QByteArray name = compound ? *compound : title.toUtf8();
  // The type must match the bytes chosen above, since readers decode the name by it.
  const xcb_atom_t type = atom(connection, compound ? "COMPOUND_TEXT" : "UTF8_STRING");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), XCB_ATOM_WM_NAME, type, 8,
                      static_cast<std::uint32_t>(name.size()), name.constData());
  // xcb only queues requests, and no reply is awaited after these that would send them.
  xcb_flush(connection);
}

std::optional<QPoint> clientOrigin(unsigned long window) {
  xcb_connection_t* connection = x11Connection();
  if (connection == nullptr || window == 0) return {};
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  // Translates the window's own point (0, 0) to root coordinates. The reply is null when the
  // window no longer exists.
  xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, static_cast<xcb_window_t>(window), screen->root, 0, 0),
      nullptr);
  if (reply == nullptr) return {};
  const QPoint origin(reply->dst_x, reply->dst_y);
  std::free(reply);
  return origin;
}

OwnerWatch::OwnerWatch(unsigned long owner, std::function<void()> ended) : owner_(owner), ended_(std::move(ended)) {
  xcb_connection_t* connection = x11Connection();
  if (connection == nullptr || owner == 0) return;
  const auto window = static_cast<xcb_window_t>(owner);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  // The owner is already gone: `watching_` stays false and `ended` is never called.
  if (attributes == nullptr) return;
  // Event masks are kept per client: adding to this program's own mask on
  // the owner leaves the owner's program and every other client as they are.
  const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  std::free(attributes);
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);
  QCoreApplication::instance()->installNativeEventFilter(this);
  watching_ = true;
}

OwnerWatch::~OwnerWatch() {
  if (watching_) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool OwnerWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client and is masked off before comparing the type.
  if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
  if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window != owner_ || ended_ == nullptr) return false;
  // Emptied before the call, so that a further notice for the same window, even one arriving
  // during the call, finds nothing to run. Returning false leaves the event to Qt as well.
  std::function<void()> ended = std::move(ended_);
  ended_ = nullptr;
  ended();
  return false;
}
