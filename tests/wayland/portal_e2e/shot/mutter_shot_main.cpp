// vistrel_mutter_shot X Y WIDTH HEIGHT OUT.ppm: a screenshot of an area of
// a mutter session, taken through mutter's own screen cast (no dialog) and
// the recorder's PipeWire grabber, written as a binary PPM. Exit status 1,
// with a sentence, when it cannot.
#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raster/memory_bitmap.h"
#include "wayland/portal/pipewire_grabber.h"

namespace {

constexpr char Mutter[] = "org.gnome.Mutter.ScreenCast";

// Gives back the exit status, so that main can print its reason and leave in one statement.
int fail(const std::string& why) {
  std::fprintf(stderr, "vistrel_mutter_shot: %s\n", why.c_str());
  return 1;
}

// Runs only while main iterates its context; data is main's node, which turns from 0 into the
// stream's PipeWire node id.
void onStreamAdded(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   gpointer data) {
  g_variant_get(parameters, "(u)", static_cast<unsigned*>(data));
}

// Waits up to 10 seconds for the answer. A reply belongs to the caller, who must unref it; on
// failure the error is already printed and nullptr comes back. With a null replyType a reply of
// whatever type is accepted.
GVariant* call(GDBusConnection* bus, const char* path, const char* interface, const char* method, GVariant* arguments,
               const char* replyType) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, Mutter, path, interface, method, arguments,
                                                replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (reply == nullptr) {
    std::fprintf(stderr, "vistrel_mutter_shot: %s: %s\n", method, error->message);
    g_error_free(error);
  }
  return reply;
}

// Connects to the session's PipeWire socket and hands the descriptor to the caller, or gives -1
// when the runtime directory is not set or the connection fails.
int pipewireSocket() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/pipewire-0", runtime);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return fail("usage: vistrel_mutter_shot X Y WIDTH HEIGHT OUT.ppm");
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  // atoi turns text that is no number into 0, so a mistyped size is refused here too.
  if (width <= 0 || height <= 0) return fail("the size must be positive");

  // GDBus delivers a signal to the context that was the thread's default at the time of
  // subscribing. This one is therefore pushed before the subscription, and the waiting loop below
  // iterates the same one.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return fail("no session bus");
  GVariantBuilder empty;
  g_variant_builder_init(&empty, G_VARIANT_TYPE_VARDICT);
  GVariant* reply =
      call(bus, "/org/gnome/Mutter/ScreenCast", Mutter, "CreateSession", g_variant_new("(a{sv})", &empty), "(o)");
  if (reply == nullptr) return 1;
  gchar* session = nullptr;
  g_variant_get(reply, "(o)", &session);
  g_variant_unref(reply);

  // g_variant_new used up the builder in the call before, so it has to be initialised again for
  // the next empty dictionary.
  g_variant_builder_init(&empty, G_VARIANT_TYPE_VARDICT);
  reply = call(bus, session, "org.gnome.Mutter.ScreenCast.Session", "RecordArea",
               g_variant_new("(iiiia{sv})", x, y, width, height, &empty), "(o)");
  if (reply == nullptr) return 1;
  gchar* stream = nullptr;
  g_variant_get(reply, "(o)", &stream);
  g_variant_unref(reply);
  unsigned node = 0;
  // Subscribed before Start, since the stream may be announced as soon as the session starts and a
  // later subscription would miss it. The object path limits the signal to this stream.
  g_dbus_connection_signal_subscribe(bus, Mutter, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", stream,
                                     nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onStreamAdded, &node, nullptr);
  reply = call(bus, session, "org.gnome.Mutter.ScreenCast.Session", "Start", nullptr, nullptr);
  if (reply == nullptr) return 1;
  g_variant_unref(reply);
  // The monotonic clock counts microseconds, so this is 10 seconds from now. Node 0 means that
  // nothing has been announced yet.
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (node == 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(context, FALSE);
  if (node == 0) return fail("mutter announced no stream");

  const int fd = pipewireSocket();
  if (fd < 0) return fail("cannot reach PipeWire");
  int status = 0;
  {
    // The area starts at (0, 0) because x and y were already given to RecordArea: the stream's
    // picture is the area itself.
    vistrel::PipewireGrabber grabber(vistrel::ScreenRect{0, 0, width, height}, width, height, false);
    const std::string problem = grabber.start(fd, node);
    vistrel::MemoryBitmap picture(width, height, 1);
    if (!problem.empty()) {
      status = fail(problem);
    } else if (!grabber.grabFrame(picture)) {
      status = fail("no picture");
    } else {
      FILE* out = std::fopen(argv[5], "wb");
      if (out == nullptr) return fail("cannot write the picture");
      // The header of a binary PPM: the size, then 255 as the highest value of a colour; the rows
      // follow from the top, three bytes a pixel without padding.
      std::fprintf(out, "P6\n%d %d\n255\n", width, height);
      for (int row = 0; row < height; ++row) {
        const vistrel::Pixel* pixels = vistrel::rowAddress(picture, row);
        for (int column = 0; column < width; ++column) {
          // A Pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and each cast
          // keeps the low byte: 0x00123456 is written as 12 34 56.
          const unsigned char rgb[3] = {static_cast<unsigned char>(pixels[column] >> 16),
                                        static_cast<unsigned char>(pixels[column] >> 8),
                                        static_cast<unsigned char>(pixels[column])};
          std::fwrite(rgb, 1, 3, out);
        }
      }
      // Buffered bytes may reach the disk only at the close, so a write error can first show here.
      if (std::fclose(out) != 0) status = fail("cannot write the picture");
    }
  }
  close(fd);
  // A failed Stop prints its error but leaves the exit status alone, as the picture's outcome is
  // settled by now.
  reply = call(bus, session, "org.gnome.Mutter.ScreenCast.Session", "Stop", nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_free(stream);
  g_free(session);
  g_object_unref(bus);
  // The pop pairs with the push at the start and must come before the context's last reference is
  // dropped.
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return status;
}
