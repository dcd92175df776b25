// Times what a person sees on an X display, for comparing desktop programs that share no
// instrumentation: it grabs the screen (or a part of it) every few milliseconds and reports when
// the picture changed last before it came to rest.
//
//   screen_poller open X0 Y0 X1 Y1 MIN_STILL_MS TIMEOUT_S -- program args...
//     Starts the program (in its own process group), prints "pid N", then "open S" once the
//     preview (the box X0..X1, Y0..Y1 in per mille of the largest window) shows text and the
//     screen stays still: S is the seconds from the start to the last change. A
//     program that draws in pauses is given a rest of a quarter of the time it has taken so far
//     (at least MIN_STILL_MS) before it counts as still; a blinking caret is no change. "open none"
//     after TIMEOUT_S.
//   screen_poller still X Y W H MIN_STILL_MS TIMEOUT_S
//     Prints "still S" once the rectangle has rested (S from the call), or "still none".
//   screen_poller key KEYSYM X Y W H MIN_STILL_MS TIMEOUT_S
//     Presses and releases KEYSYM (XTest, to the window under the pointer) and prints "key S":
//     the seconds until the rectangle changed and came to rest again, or "key none".
//   screen_poller window
//     Prints "X Y W H" of the largest window on the screen.
// SCREEN_POLLER_TRACE=1 writes each change to standard error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

struct Grab {
  Display* display;
  XImage* image;
  XShmSegmentInfo shm{};
  int x, y;
};

Grab open_grab(Display* display, int x, int y, int w, int h) {
  Grab grab{display, nullptr, {}, x, y};
  const int screen = DefaultScreen(display);
  grab.image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                               &grab.shm, w, h);
  grab.shm.shmid = shmget(IPC_PRIVATE, grab.image->bytes_per_line * grab.image->height, IPC_CREAT | 0600);
  grab.shm.shmaddr = grab.image->data = static_cast<char*>(shmat(grab.shm.shmid, nullptr, 0));
  grab.shm.readOnly = False;
  XShmAttach(display, &grab.shm);
  shmctl(grab.shm.shmid, IPC_RMID, nullptr);
  return grab;
}

// Pixels (0xRRGGBB) of one grab.
std::vector<uint32_t> take(Grab& grab) {
  XShmGetImage(grab.display, DefaultRootWindow(grab.display), grab.image, grab.x, grab.y, AllPlanes);
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(grab.image->width) * grab.image->height);
  for (int row = 0; row < grab.image->height; ++row) {
    const auto* line = reinterpret_cast<const uint32_t*>(grab.image->data + row * grab.image->bytes_per_line);
    for (int column = 0; column < grab.image->width; ++column) pixels.push_back(line[column] & 0xffffff);
  }
  return pixels;
}

long differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  long count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

struct Box {
  int x, y, w, h;
};

// The largest window on the screen, or nothing before a window is mapped.
std::optional<Box> largest_window(Display* display) {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned count = 0;
  std::optional<Box> best;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count)) return best;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (!best || attributes.width * attributes.height > best->w * best->h)
      best = Box{attributes.x, attributes.y, attributes.width, attributes.height};
  }
  if (children) XFree(children);
  return best;
}

// Share of the box's pixels that differ from its most common colour (its background): text
// and pictures drawn in a preview, whatever its theme.
double ink(const std::vector<uint32_t>& pixels, int screen_width, Box box) {
  std::unordered_map<uint32_t, long> counts;
  long total = 0;
  for (int row = box.y; row < box.y + box.h; ++row)
    for (int column = box.x; column < box.x + box.w; ++column, ++total) ++counts[pixels[row * screen_width + column]];
  long background = 0;
  for (const auto& [colour, count] : counts) background = std::max(background, count);
  return total ? 1.0 - static_cast<double>(background) / static_cast<double>(total) : 0;
}

using Ready = std::function<bool(const std::vector<uint32_t>&)>;

// Polls until the picture differs from `initial` (when given), is `ready` and has rested; gives
// the time of its last change, or a negative value at the timeout. Changes of fewer than
// `ignored` pixels (a blinking caret) do not count as changes.
double wait_until_still(Grab& grab, Clock::time_point start, const std::vector<uint32_t>* initial, double min_still,
                        double timeout, const Ready& ready, long ignored) {
  static const bool trace = std::getenv("SCREEN_POLLER_TRACE") != nullptr;
  std::vector<uint32_t> last = take(grab);
  Clock::time_point changed = Clock::now();
  bool moved = !initial || differing(last, *initial) > 0;
  while (seconds_since(start, Clock::now()) < timeout) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<uint32_t> frame = take(grab);
    const Clock::time_point now = Clock::now();
    const long changes = differing(frame, last);
    if (changes > ignored) {
      if (trace) std::fprintf(stderr, "changed %.3f pixels %ld\n", seconds_since(start, now), changes);
      last = std::move(frame);
      changed = now;
      if (!initial || differing(last, *initial) > 0) moved = true;
      continue;
    }
    const double rest = std::max(min_still, 0.25 * seconds_since(start, changed));
    if (moved && seconds_since(changed, now) >= rest && ready(last)) return seconds_since(start, changed);
  }
  return -1;
}

void print_result(const char* what, double seconds) {
  if (seconds < 0)
    std::printf("%s none\n", what);
  else
    std::printf("%s %.3f\n", what, seconds);
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr,
               "usage: screen_poller open X0 Y0 X1 Y1 MIN_STILL_MS TIMEOUT_S -- program args...\n"
               "       screen_poller still X Y W H MIN_STILL_MS TIMEOUT_S\n"
               "       screen_poller window\n"
               "       screen_poller key KEYSYM X Y W H MIN_STILL_MS TIMEOUT_S\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const Ready any = [](const std::vector<uint32_t>&) { return true; };
  const std::string mode = argv[1];
  if (mode == "open" && argc >= 10 && std::strcmp(argv[8], "--") == 0) {
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      setpgid(0, 0);
      execvp(argv[9], argv + 9);
      _exit(127);
    }
    std::printf("pid %d\n", child);
    std::fflush(stdout);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const int screen = DefaultScreen(display);
    Grab grab = open_grab(display, 0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    const int per_mille[4] = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
    const Ready preview_drawn = [&](const std::vector<uint32_t>& pixels) {
      const std::optional<Box> window = largest_window(display);
      if (!window) return false;
      const Box box{window->x + window->w * per_mille[0] / 1000, window->y + window->h * per_mille[1] / 1000,
                    window->w * (per_mille[2] - per_mille[0]) / 1000, window->h * (per_mille[3] - per_mille[1]) / 1000};
      if (box.x < 0 || box.y < 0 || box.x + box.w > grab.image->width || box.y + box.h > grab.image->height) return false;
      return ink(pixels, grab.image->width, box) >= 0.01;
    };
    print_result("open", wait_until_still(grab, start, nullptr, std::atof(argv[6]) / 1000, std::atof(argv[7]),
                                          preview_drawn, 200));
    return 0;
  }
  if (mode == "window" && argc == 2) {
    Display* display = XOpenDisplay(nullptr);
    const std::optional<Box> window = display ? largest_window(display) : std::nullopt;
    if (!window) return 1;
    std::printf("%d %d %d %d\n", window->x, window->y, window->w, window->h);
    return 0;
  }
  if (mode == "still" && argc == 8) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    Grab grab = open_grab(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    print_result("still", wait_until_still(grab, Clock::now(), nullptr, std::atof(argv[6]) / 1000, std::atof(argv[7]), any, 0));
    return 0;
  }
  if (mode == "key" && argc == 9) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const KeySym keysym = XStringToKeysym(argv[2]);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (keysym == NoSymbol || code == 0) return usage();
    Grab grab = open_grab(display, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    const std::vector<uint32_t> before = take(grab);
    const Clock::time_point start = Clock::now();
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    print_result("key", wait_until_still(grab, start, &before, std::atof(argv[7]) / 1000, std::atof(argv[8]), any, 0));
    return 0;
  }
  return usage();
}
