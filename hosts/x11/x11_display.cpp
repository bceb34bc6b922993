/*
 * Talks to the X server through XCB for the X11 host: it opens the display, measures windows and
 * monitors, and carries finished frames to a window. openDisplay comes first, since the other
 * functions use the connection and screen it stores, and the RandR facts found there decide how
 * monitors are listed and watched. A FramePresenter lends out its pixel buffer with take, then
 * sends it with present or presentEnlarged. Each send ends in noteRead, which leaves a marker
 * request behind the images, and the next take waits for its answer before shared pixels may be
 * overwritten.
 */
#include "hosts/x11/x11_display.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/shm.h>

namespace {

// Waits until the server has handled every request sent before: a request
// with a reply, answered only after all of them.
void roundTrip(xcb_connection_t* connection) {
  // The focus itself is of no interest; the reply is waited for and dropped.
  owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Searches each depth of the chosen screen. The result points into the connection's own setup
// data, so it must not be freed and ends with the connection; nullptr means that this screen has
// no such visual.
const xcb_visualtype_t* findVisual(const XDisplay& display, xcb_visualid_t visual) {
  for (auto depths = xcb_screen_allowed_depths_iterator(display.screen); depths.rem; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == visual) return visuals.data;
    }
  }
  return nullptr;
}

// The header of a PutImage request, in bytes.
constexpr std::size_t kPutImageHeader = 24;

// RENDER's picture transforms and filters came with its version 0.6.
constexpr std::uint32_t kRenderMajor = 0;
// Compared in findFrameFormat: a server at 0.5 is turned down, while 0.6, 0.11 and 1.0 pass.
constexpr std::uint32_t kRenderMinor = 6;
// Sent by length, so makeFramePicture takes one off its size to leave out the terminating zero.
constexpr char kNearestFilter[] = "nearest";

// True when a request sent checked was refused; the error is freed.
bool refused(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
  // Waits for the server's verdict, so each call costs a round trip; it is used while pictures are
  // being set up, not for each frame.
  xcb_generic_error_t* error = xcb_request_check(connection, cookie);
  std::free(error);
  return error != nullptr;
}

// A RENDER colour of `pixel`, opaque: each 8-bit channel widened to 16 bits
// so that the server's 8-bit pixel is the same channel again.
xcb_render_color_t renderColour(Pixel pixel) {
  // Multiplying by 0x101 repeats the byte: 0xAB becomes 0xABAB, whose upper byte is 0xAB again,
  // and 0xFF becomes the full 0xFFFF.
  const auto channel = [pixel](int shift) { return static_cast<std::uint16_t>(((pixel >> shift) & 0xFFu) * 0x101u); };
  return {channel(16), channel(8), channel(0), 0xFFFF};
}

// Notes whether the server can list monitors, a request that RandR has from version 1.5 on.
// queryMonitors, watchMonitors and isMonitorChange all go by hasMonitors, so on an older server
// the whole screen counts as one monitor and no changes are reported.
void findRandrMonitors(XDisplay& display) {
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(display.connection, &xcb_randr_id);
  if (randr == nullptr || !randr->present) return;
  auto version = owned(
      xcb_randr_query_version_reply(display.connection, xcb_randr_query_version(display.connection, 1, 5), nullptr));
  // The server assigns extension event numbers at run time, so isMonitorChange needs this base to
  // recognise RandR's events.
  display.randrFirstEvent = randr->first_event;
  display.hasMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
}

// The Xft.dpi line of the root window's resources, 0 when there is none.
double densitySetting(const XDisplay& display) {
  // The length is counted in 32-bit units, so up to 256 KiB of resources are read. A missing
  // property comes back with format 0 and fails the check below.
  auto reply = owned(xcb_get_property_reply(display.connection,
                                            xcb_get_property(display.connection, 0, display.screen->root,
                                                             XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16),
                                            nullptr));
  if (!reply || reply->format != 8) return 0;
  const std::string_view text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                              static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  constexpr std::string_view kName = "Xft.dpi:";
  for (std::size_t start = 0; start < text.size();) {
    // The last line may lack a newline; find then gives npos, which min turns into the end of the
    // text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (line.starts_with(kName)) {
      // strtod needs a terminated string, which a view into the reply is not, hence the copy. It
      // skips the blank or tab after the colon, so "Xft.dpi:\t96" gives 96, and text that is no
      // number gives 0, the same as no setting.
      const std::string value(line.substr(kName.size()));
      return std::strtod(value.c_str(), nullptr);
    }
    // After the last line this lies past the end of the text, which ends the loop.
    start = end + 1;
  }
  return 0;
}

}  // namespace

// Fills in `display` only on success, after which its destructor closes the connection. On failure
// the connection is closed here, `display` stays as it was and `error` holds one line for the
// user.
bool openDisplay(XDisplay& display, std::string& error) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    error = "no X display: DISPLAY is not set";
    return false;
  }
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(name, &screenNumber);
  // xcb_connect returns a connection object even when it fails, and that object too has to be
  // released with xcb_disconnect.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    error = std::string("cannot open the X display ") + name;
    return false;
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // The screen number comes from the display's name, 1 for ":0.1". If the server has fewer
  // screens, the iterator runs out and rem is 0.
  for (int index = 0; index < screenNumber && screens.rem; ++index) xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(connection);
    error = std::string("the X display ") + name + " has no such screen";
    return false;
  }
  display.connection = connection;
  // Points into the setup data that the connection owns, so it must not be used after the
  // disconnect.
  display.screen = screens.data;
  findRandrMonitors(display);
  return true;
}

// The connection is still null when openDisplay was not called or failed.
XDisplay::~XDisplay() {
  if (connection != nullptr) xcb_disconnect(connection);
}

// Returns false, leaving `shape` untouched, when the window does not exist or goes away between
// the two requests.
bool queryWindowShape(const XDisplay& display, xcb_window_t window, WindowShape& shape) {
  xcb_connection_t* connection = display.connection;
  const auto geometryCookie = xcb_get_geometry(connection, window);
  // Both requests go out before either reply is awaited, so the two answers cost one round trip
  // rather than two.
  const auto attributesCookie = xcb_get_window_attributes(connection, window);
  auto geometry = owned(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
  auto attributes = owned(xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
  if (!geometry || !attributes) return false;
  shape.width = geometry->width;
  shape.height = geometry->height;
  shape.depth = geometry->depth;
  shape.visual = attributes->visual;
  return true;
}

// Tells whether a bitmap's 32-bit pixels can be sent to such a window unconverted. That needs the
// server to share this machine's byte order, to store the depth in 32 bits per pixel, and to have
// red, green and blue at bits 16, 8 and 0.
bool takesBitmapPixels(const XDisplay& display, std::uint8_t depth, xcb_visualid_t visual) {
  if (depth != 24 && depth != 32) return false;
  const xcb_setup_t* setup = xcb_get_setup(display.connection);
  const bool hostLsbFirst = std::endian::native == std::endian::little;
  if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLsbFirst) return false;
  bool thirtyTwoBits = false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
    // Depth 24 does not imply 32 bits of storage: a server may pack such pixels into 3 bytes, and
    // rows laid out for 4 would then be misread.
    if (formats.data->depth == depth) thirtyTwoBits = formats.data->bits_per_pixel == 32;
  }
  const xcb_visualtype_t* type = findVisual(display, visual);
  return thirtyTwoBits && type != nullptr && type->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
         type->red_mask == 0xFF0000u && type->green_mask == 0xFF00u && type->blue_mask == 0xFFu;
}

// Lists the areas that each get a scene, primary monitor first, clipped to the screen and without
// duplicates. The list is never empty, which monitorAt relies on.
std::vector<MonitorArea> queryMonitors(const XDisplay& display) {
  const xcb_screen_t& screen = *display.screen;
  // The screen's size from the server now: the one in the connection's
  // setup is the size it had when the connection was made.
  WindowShape root;
  if (!queryWindowShape(display, screen.root, root)) {
    root.width = screen.width_in_pixels;
    root.height = screen.height_in_pixels;
  }
  // Pixels and millimetres are both taken from the connection's setup, so that they describe the
  // same screen size; the root's current width against the old millimetres would give a wrong
  // density after a resize.
  MonitorDensity common;
  common.screenWidthPixels = screen.width_in_pixels;
  common.screenHeightPixels = screen.height_in_pixels;
  common.screenWidthMillimetres = screen.width_in_millimeters;
  common.screenHeightMillimetres = screen.height_in_millimeters;
  common.settingDpi = densitySetting(display);
  struct Monitor {
    MonitorArea area;
    bool primary = false;
  };
  std::vector<Monitor> monitors;
  if (display.hasMonitors) {
    // The 1 asks for active monitors only.
    auto reply = owned(xcb_randr_get_monitors_reply(
        display.connection, xcb_randr_get_monitors(display.connection, screen.root, 1), nullptr));
    if (reply) {
      for (auto each = xcb_randr_get_monitors_monitors_iterator(reply.get()); each.rem;
           xcb_randr_monitor_info_next(&each)) {
        const xcb_randr_monitor_info_t& info = *each.data;
        // A monitor wholly off the screen has nothing to show.
        const int left = std::max<int>(info.x, 0);
        const int top = std::max<int>(info.y, 0);
        // Example: a monitor 1920 wide at x = -100 gets left 0 and right 1820, so its area is 1820
        // wide.
        const int right = std::min(info.x + info.width, root.width);
        const int bottom = std::min(info.y + info.height, root.height);
        if (right <= left || bottom <= top) continue;
        Monitor monitor{{{left, top, right - left, bottom - top}, common}, info.primary != 0};
        // Outputs showing the same picture can be listed as monitors at the
        // same place; one scene serves them all.
        const auto same = std::find_if(monitors.begin(), monitors.end(),
                                       [&](const Monitor& listed) { return listed.area.rect == monitor.area.rect; });
        if (same != monitors.end()) {
          // Whichever of the duplicates is the primary one, the entry that is kept must carry the
          // mark for the sorting below.
          same->primary = same->primary || monitor.primary;
          continue;
        }
        // Density uses the monitor's full size, not the clipped area, because the millimetres
        // cover the whole monitor too.
        MonitorDensity& density = monitor.area.density;
        density.widthPixels = info.width;
        density.heightPixels = info.height;
        density.widthMillimetres = static_cast<int>(info.width_in_millimeters);
        density.heightMillimetres = static_cast<int>(info.height_in_millimeters);
        monitors.push_back(monitor);
      }
    }
  }
  // Reached without RandR 1.5, when the request failed, or when no listed monitor touches the
  // screen: the whole screen then stands as one primary monitor.
  if (monitors.empty()) {
    Monitor whole{{{0, 0, root.width, root.height}, common}, true};
    whole.area.density.widthPixels = root.width;
    whole.area.density.heightPixels = root.height;
    monitors.push_back(whole);
  }
  // Stable, so that the other monitors keep the server's order from one query to the next.
  std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& monitor) { return monitor.primary; });
  std::vector<MonitorArea> areas;
  for (const Monitor& monitor : monitors) areas.push_back(monitor.area);
  return areas;
}

// Right and bottom edges are exclusive: with two monitors 1920 wide side by side, x = 1919 is on
// the first and x = 1920 on the second. A point on no monitor falls to the first entry, so
// `monitors` must not be empty.
MonitorArea monitorAt(const std::vector<MonitorArea>& monitors, int x, int y) {
  for (const MonitorArea& monitor : monitors) {
    const PixelRect& rect = monitor.rect;
    if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height) return monitor;
  }
  return monitors.front();
}

// Asks for the events that isMonitorChange recognises. The request is merely queued here and
// reaches the server with the next flush or awaited reply.
void watchMonitors(const XDisplay& display) {
  if (!display.hasMonitors) return;
  xcb_randr_select_input(
      display.connection, display.screen->root,
      XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
}

bool isMonitorChange(const XDisplay& display, const xcb_generic_event_t* event) {
  if (!display.hasMonitors) return false;
  // The top bit marks events sent by another client and is no part of the type.
  const int type = event->response_type & 0x7F;
  // CRTC and output changes both arrive as XCB_RANDR_NOTIFY, told apart by a sub-code that does
  // not matter here.
  return type == display.randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
         type == display.randrFirstEvent + XCB_RANDR_NOTIFY;
}

// Converts a point in `window` to root coordinates, the ones monitor areas use. Returns false and
// leaves the outputs alone when the server gives no answer, as for a window that is gone.
bool rootPosition(const XDisplay& display, xcb_window_t window, int x, int y, int& rootX, int& rootY) {
  auto reply = owned(xcb_translate_coordinates_reply(
      display.connection,
      xcb_translate_coordinates(display.connection, window, display.screen->root, static_cast<std::int16_t>(x),
                                static_cast<std::int16_t>(y)),
      nullptr));
  if (!reply) return false;
  rootX = reply->dst_x;
  rootY = reply->dst_y;
  return true;
}

// The 0 lets the server create an atom it does not know yet, so XCB_ATOM_NONE comes back only when
// the request itself fails. Each call waits for a reply.
xcb_atom_t internAtom(const XDisplay& display, const char* name) {
  auto reply = owned(xcb_intern_atom_reply(
      display.connection, xcb_intern_atom(display.connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Reads the property in which the window manager names the active window; 0 when it is missing, of
// another type or empty.
xcb_window_t activeWindow(const XDisplay& display) {
  const xcb_atom_t property = internAtom(display, "_NET_ACTIVE_WINDOW");
  if (property == XCB_ATOM_NONE) return 0;
  auto reply = owned(xcb_get_property_reply(
      display.connection,
      xcb_get_property(display.connection, 0, display.screen->root, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
  // The value's length is in bytes, so less than 4 means that there is no whole window id to read.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return 0;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Maps window pixels back to frame pixels in 16.16 fixed point. At scale 2 the factor is 32768,
// one half, so window pixels 4 and 5, with centres 4.5 and 5.5, land at 2.25 and 2.75 and both
// show frame pixel 2. `scale` must be at least 1.
xcb_render_transform_t shrinkingTransform(int scale) {
  const xcb_render_fixed_t one = 1 << 16;
  const xcb_render_fixed_t shrink = one / scale;
  return {shrink, 0, 0, 0, shrink, 0, 0, 0, one};
}

// Finds out what the server offers before the first frame. Enlarging is looked into only with
// shared memory, because presentEnlarged uploads from the shared segment.
FramePresenter::FramePresenter(const XDisplay& display, const PresentTarget& target)
    : display_(display), target_(target) {
  auto version =
      owned(xcb_shm_query_version_reply(display.connection, xcb_shm_query_version(display.connection), nullptr));
  shmOffered_ = version != nullptr;
  // A shared pixmap can stand for the frame only if the server lays it out as a Z pixmap, the
  // layout the bitmap has.
  sharedPixmapsOffered_ = version && version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
  if (shmOffered_) findFrameFormat();
}

// The target's picture does not depend on the frame's size, so it outlives release and is freed
// here.
FramePresenter::~FramePresenter() {
  release();
  if (targetPicture_ != 0) xcb_render_free_picture(display_.connection, targetPicture_);
}

// Sets frameFormat_ when the server can enlarge frames for this window and otherwise returns
// without touching it. The format is first looked up by the window's visual, then checked channel
// by channel.
void FramePresenter::findFrameFormat() {
  xcb_connection_t* connection = display_.connection;
  const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection, &xcb_render_id);
  if (render == nullptr || !render->present || target_.depth != 24) return;
  auto version =
      owned(xcb_render_query_version_reply(connection, xcb_render_query_version(connection, 0, 11), nullptr));
  if (!version || (version->major_version == kRenderMajor && version->minor_version < kRenderMinor)) return;
  auto formats =
      owned(xcb_render_query_pict_formats_reply(connection, xcb_render_query_pict_formats(connection), nullptr));
  if (!formats) return;
  // Stays 0 when RENDER does not list the visual, and then no format below matches.
  xcb_render_pictformat_t format = 0;
  for (auto screens = xcb_render_query_pict_formats_screens_iterator(formats.get()); screens.rem;
       xcb_render_pictscreen_next(&screens)) {
    for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data); depths.rem;
         xcb_render_pictdepth_next(&depths)) {
      for (auto visuals = xcb_render_pictdepth_visuals_iterator(depths.data); visuals.rem;
           xcb_render_pictvisual_next(&visuals)) {
        if (visuals.data->visual == target_.visual) format = visuals.data->format;
      }
    }
  }
  // The frame's pixels go to the server as they are: 24 bits of red, green
  // and blue from bit 16 down, and no alpha, exactly as the window stores
  // them, so that copying them through the picture changes nothing.
  for (auto infos = xcb_render_query_pict_formats_formats_iterator(formats.get()); infos.rem;
       xcb_render_pictforminfo_next(&infos)) {
    const xcb_render_pictforminfo_t& info = *infos.data;
    const xcb_render_directformat_t& direct = info.direct;
    if (info.id == format && info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == 24 && direct.red_shift == 16 &&
        direct.red_mask == 0xFF && direct.green_shift == 8 && direct.green_mask == 0xFF && direct.blue_shift == 0 &&
        direct.blue_mask == 0xFF && direct.alpha_mask == 0) {
      frameFormat_ = format;
    }
  }
}

// Builds what presentEnlarged draws with: a picture of the target, made once, and a pixmap with
// its picture for the current frame. The bitmap, the segment and enlargedScale_ must be set
// before. On false some of it may already exist; the ids are kept in members so that the caller's
// release frees them.
bool FramePresenter::makeFramePicture() {
  xcb_connection_t* connection = display_.connection;
  if (targetPicture_ == 0) {
    const xcb_render_picture_t picture = xcb_generate_id(connection);
    if (refused(connection,
                xcb_render_create_picture_checked(connection, picture, target_.drawable, frameFormat_, 0, nullptr))) {
      return false;
    }
    targetPicture_ = picture;
  }
  const auto width = static_cast<std::uint16_t>(bitmap_.width);
  const auto height = static_cast<std::uint16_t>(bitmap_.height);
  framePixmap_ = xcb_generate_id(connection);
  // A shared pixmap uses the segment itself as its storage, so painted pixels are in it without an
  // upload. If the server refuses, the id is still free and an ordinary pixmap takes it.
  framePixmapShared_ = sharedPixmapsOffered_ &&
                       !refused(connection, xcb_shm_create_pixmap_checked(connection, framePixmap_, target_.drawable,
                                                                          width, height, 24, shmSegment_, 0));
  if (!framePixmapShared_ &&
      refused(connection, xcb_create_pixmap_checked(connection, 24, framePixmap_, target_.drawable, width, height))) {
    // Nothing was created under this id, so it is cleared to keep release from freeing it.
    framePixmap_ = 0;
    return false;
  }
  framePicture_ = xcb_generate_id(connection);
  if (refused(connection,
              xcb_render_create_picture_checked(connection, framePicture_, framePixmap_, frameFormat_, 0, nullptr))) {
    framePicture_ = 0;
    return false;
  }
  // The transform makes the picture appear enlarged, and the nearest filter picks one frame pixel
  // per window pixel, so each becomes a plain block without blending.
  return !refused(connection, xcb_render_set_picture_transform_checked(connection, framePicture_,
                                                                       shrinkingTransform(enlargedScale_))) &&
         !refused(connection, xcb_render_set_picture_filter_checked(
                                  connection, framePicture_, static_cast<std::uint16_t>(sizeof kNearestFilter - 1),
                                  kNearestFilter, 0, nullptr));
}

// Gives up everything tied to one frame size and scale, on both sides of the connection, and
// returns the fields to their empty state. It may be called when little or nothing has been made,
// as each resource is tested first.
void FramePresenter::release() {
  // Without a segment noteRead sends no marker, so readDone_ holds no request of this frame to
  // discard.
  if (readPending_ && shmSegment_ != 0) xcb_discard_reply(display_.connection, readDone_.sequence);
  if (framePicture_ != 0) xcb_render_free_picture(display_.connection, framePicture_);
  if (framePixmap_ != 0) xcb_free_pixmap(display_.connection, framePixmap_);
  framePicture_ = 0;
  framePixmap_ = 0;
  framePixmapShared_ = false;
  enlargedScale_ = 1;
  if (shmSegment_ != 0) {
    xcb_shm_detach(display_.connection, shmSegment_);
    // The server must be done with the segment before it goes away here.
    roundTrip(display_.connection);
    shmdt(shmAddress_);
    shmSegment_ = 0;
    shmAddress_ = nullptr;
  }
  heapPixels_.reset();
  bitmap_ = {};
  shown_ = {};
  readPending_ = false;
}
// Creates a segment and attaches it both here and in the server. On false nothing stays attached
// and take falls back to heap memory. `bytes` must not be 0, which shmget refuses for a new
// segment.
bool FramePresenter::attachSharedMemory(std::size_t bytes) {
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  const std::uint32_t segment = xcb_generate_id(display_.connection);
  // Checked, because a server on another machine may offer the extension and still be unable to
  // attach a segment that exists here.
  xcb_generic_error_t* error =
      xcb_request_check(display_.connection, xcb_shm_attach_checked(display_.connection, segment, id, 0));
  // Once both sides are attached the segment can be marked for removal: it
  // then disappears by itself however the program ends.
  shmctl(id, IPC_RMID, nullptr);
  // The removal mark is already set, so detaching here is enough to make a refused segment vanish.
  if (error != nullptr) {
    std::free(error);
    shmdt(address);
    return false;
  }
  shmSegment_ = segment;
  shmAddress_ = address;
  return true;
}

// Hands out the buffer for the next frame. With size and scale unchanged it is the same memory,
// still holding the last frame; otherwise everything is rebuilt. An empty result means that this
// scale cannot be served and nothing is allocated.
SceneBuffer FramePresenter::take(int width, int height, int scale) {
  if (width != bitmap_.width || height != bitmap_.height || scale != enlargedScale_) {
    release();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // An empty frame is kept out of the attempt, as its failure would say nothing about the
    // server. After a real failure shared memory is not tried again.
    if (shmOffered_ && count > 0 && !attachSharedMemory(count * sizeof(Pixel))) shmOffered_ = false;
    if (shmSegment_ == 0) heapPixels_ = std::make_unique<Pixel[]>(count);
    bitmap_ = {width, height, shmSegment_ != 0 ? static_cast<Pixel*>(shmAddress_) : heapPixels_.get()};
    if (scale > 1) {
      // Set before makeFramePicture, which builds the transform from it.
      enlargedScale_ = scale;
      if (shmSegment_ == 0 || !enlarges(scale) || !makeFramePicture()) {
        // The server cannot enlarge after all; the scene enlarges its
        // frames itself from the next paint on.
        frameFormat_ = 0;
        release();
        return {};
      }
    }
  } else if (readPending_ && shmSegment_ != 0) {
    // The server reads a shared image after the request returns; the reply
    // to the request sent behind the last frame's images says it has taken
    // them before they are overwritten. It has mostly come long before.
    owned(xcb_get_input_focus_reply(display_.connection, readDone_, nullptr));
  }
  readPending_ = false;
  return {&bitmap_, &shown_};
}

// Ends each presentation. The focus request queued behind the images is answered after the server
// has handled them, and take waits for that answer; the flush sends the whole batch now.
void FramePresenter::noteRead() {
  xcb_connection_t* connection = display_.connection;
  if (shmSegment_ != 0) {
    // Two presentations without a take between them leave an older marker. The newer one covers
    // both, and the old reply would otherwise stay in XCB's queue unclaimed.
    if (readPending_) xcb_discard_reply(connection, readDone_.sequence);
    readDone_ = xcb_get_input_focus(connection);
  }
  readPending_ = true;
  xcb_flush(connection);
}

// Sends the frame at its own size. With shared memory just the changed parts are copied, each cut
// out of the full image in the segment; without it any change sends the whole frame through the
// connection.
void FramePresenter::present(const std::vector<PixelRect>& changed) {
  if (bitmap_.width == 0 || bitmap_.height == 0 || changed.empty()) return;
  const auto width = static_cast<std::uint16_t>(bitmap_.width);
  const auto height = static_cast<std::uint16_t>(bitmap_.height);
  const auto [drawable, gc, depth, visual, x, y] = target_;
  xcb_connection_t* connection = display_.connection;
  if (shmSegment_ != 0) {
    for (const PixelRect& part : changed) {
      xcb_shm_put_image(connection, drawable, gc, width, height, static_cast<std::uint16_t>(part.x),
                        static_cast<std::uint16_t>(part.y), static_cast<std::uint16_t>(part.width),
                        static_cast<std::uint16_t>(part.height), static_cast<std::int16_t>(x + part.x),
                        static_cast<std::int16_t>(y + part.y), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmSegment_, 0);
    }
  } else {
    // Plain PutImage has no source stride, so the data must be whole rows in sequence; bands of
    // full width can be sent straight from the bitmap.
    const std::size_t stride = static_cast<std::size_t>(bitmap_.width) * sizeof(Pixel);
    // The limit is given in units of 4 bytes.
    const std::size_t largest = static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4;
    // Example: a limit of 65535 units is 262140 bytes, 262116 without the header; at 1920 pixels,
    // or 7680 bytes, a row, that is 34 rows a band and 32 bands for 1080 rows. At least one row is
    // taken so that the loop advances.
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, (largest - kPutImageHeader) / stride));
    for (int top = 0; top < bitmap_.height; top += bandRows) {
      const int rows = std::min(bandRows, bitmap_.height - top);
      xcb_put_image(
          connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, width, static_cast<std::uint16_t>(rows),
          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y + top), 0, depth,
          static_cast<std::uint32_t>(stride * rows),
          reinterpret_cast<const std::uint8_t*>(bitmap_.pixels + static_cast<std::size_t>(top) * bitmap_.width));
    }
  }
  noteRead();
}

// Shows the frame `scale` times enlarged, the enlarging done by the server. It does nothing unless
// take has set up a frame picture. Changed parts are in frame pixels, while the view's size is in
// window pixels.
void FramePresenter::presentEnlarged(const std::vector<PixelRect>& changed, const EnlargedView& view) {
  if (framePicture_ == 0 || (changed.empty() && !view.paintMargin)) return;
  xcb_connection_t* connection = display_.connection;
  const int x = target_.x;
  const int y = target_.y;
  const int scale = view.scale;
  // An ordinary pixmap has to receive the changed parts first, as the composites below read from
  // it; requests are handled in the order they are sent.
  if (!framePixmapShared_) {
    for (const PixelRect& part : changed) {
      xcb_shm_put_image(connection, framePixmap_, target_.gc, static_cast<std::uint16_t>(bitmap_.width),
                        static_cast<std::uint16_t>(bitmap_.height), static_cast<std::uint16_t>(part.x),
                        static_cast<std::uint16_t>(part.y), static_cast<std::uint16_t>(part.width),
                        static_cast<std::uint16_t>(part.height), static_cast<std::int16_t>(part.x),
                        static_cast<std::int16_t>(part.y), target_.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmSegment_, 0);
    }
  }
  // The source rectangle is given in the window's pixels: the picture's
  // transform takes each of them to the frame pixel it shows.
  for (const PixelRect& part : changed) {
    // Example: a part at x = 10, 5 wide, at scale 3 is source x 30, width 15, drawn at the
    // target's x plus 30; the transform takes 30 to 44 back to frame pixels 10 to 14.
    xcb_render_composite(connection, XCB_RENDER_PICT_OP_SRC, framePicture_, XCB_RENDER_PICTURE_NONE, targetPicture_,
                         static_cast<std::int16_t>(part.x * scale), static_cast<std::int16_t>(part.y * scale), 0, 0,
                         static_cast<std::int16_t>(x + part.x * scale), static_cast<std::int16_t>(y + part.y * scale),
                         static_cast<std::uint16_t>(part.width * scale),
                         static_cast<std::uint16_t>(part.height * scale));
  }
  if (view.paintMargin) {
    // A frame rounded up may reach past the view, so the covered size is capped. In a view 1000
    // wide at scale 3, a frame of 333 covers 999 and leaves a strip of 1, while one of 334 would
    // cover 1002 and leaves none.
    const int coveredWidth = std::min(bitmap_.width * scale, view.width);
    const int coveredHeight = std::min(bitmap_.height * scale, view.height);
    std::vector<xcb_rectangle_t> margin;
    const auto add = [&](int left, int top, int width, int height) {
      if (width > 0 && height > 0) {
        margin.push_back({static_cast<std::int16_t>(x + left), static_cast<std::int16_t>(y + top),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)});
      }
    };
    // The right strip runs the full height and the bottom strip stops where it begins, so the two
    // do not overlap at the corner.
    add(coveredWidth, 0, view.width - coveredWidth, view.height);
    add(0, coveredHeight, coveredWidth, view.height - coveredHeight);
    if (!margin.empty()) {
      xcb_render_fill_rectangles(connection, XCB_RENDER_PICT_OP_SRC, targetPicture_, renderColour(view.margin),
                                 static_cast<std::uint32_t>(margin.size()), margin.data());
    }
  }
  noteRead();
}
