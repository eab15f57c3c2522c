// ScreenCastSession: each portal method answers with a request object whose
// Response signal carries the outcome; the signal is subscribed to before
// the call (its path is known from our unique name and the token we give),
// so that a quick answer is not missed. The bus's signals are dispatched
// in a main context of our own, iterated only here.
#include "wayland/portal/screencast_portal.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdio>

namespace vistrel {

namespace {

// Opens a cast of one monitor through the desktop portal on the session bus. open() makes the
// private main context current and runs openCast, which takes the session through CreateSession,
// SelectSources and Start, each by way of request(), and then fetches the PipeWire descriptor. The
// outcome gathers in cast. The closed flag is set by a signal and seen only when the context is
// iterated, in request() while opening and in service() afterwards. The destructor ends the
// session and releases whatever was acquired, also after a failed open.
constexpr char PortalName[] = "org.freedesktop.portal.Desktop";
constexpr char PortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char ScreenCastInterface[] = "org.freedesktop.portal.ScreenCast";
constexpr char RequestInterface[] = "org.freedesktop.portal.Request";
constexpr char SessionInterface[] = "org.freedesktop.portal.Session";

// The portal's numbers.
constexpr unsigned SourceMonitor = 1;
// The cursor modes are bits: the portal's property is a mask of those it offers, while a request
// names a single one.
constexpr unsigned CursorHidden = 1;
constexpr unsigned CursorEmbedded = 2;
constexpr unsigned CursorMetadata = 4;
constexpr unsigned PersistUntilRevoked = 2;
constexpr unsigned ResponseSuccess = 0;
constexpr unsigned ResponseCancelled = 1;

// How long a method without a dialog may take to answer.
constexpr int QuickAnswerMs = 30000;

// Where onResponse leaves the outcome for request(), on whose stack it lives. The initial response
// is neither success nor cancelled, and results is a reference the receiver must release.
struct Answer {
  bool arrived = false;
  unsigned response = 2;
  GVariant* results = nullptr;
};

void onResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  // Only the first answer is kept; a second would overwrite results and leak its reference.
  if (answer->arrived) return;
  answer->arrived = true;
  g_variant_get(parameters, "(u@a{sv})", &answer->response, &answer->results);
}

void onClosed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
  *static_cast<bool*>(data) = true;
}

// Does nothing but stay armed: its firing makes a blocking context iteration return, so that the
// waiting loop can look at its deadline.
gboolean wakeUp(gpointer) { return G_SOURCE_CONTINUE; }

// The unique name as a request path's element: no ':', '.' as '_'.
std::string senderElement(GDBusConnection* bus) {
  // For instance :1.42 becomes 1_42.
  std::string name = g_dbus_connection_get_unique_name(bus);
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

// Tells a missing portal from one without screen casts and passes on other errors in their own
// words. The error stays the caller's to free. Trailing full stops are taken off because the
// sentence is continued or ended by the callers.
std::string errorSentence(GError* error) {
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return "no desktop portal (xdg-desktop-portal) answers on the session bus";
  }
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS)) {
    return "the desktop portal offers no screen cast on this desktop";
  }
  std::string text = error->message;
  while (!text.empty() && text.back() == '.') text.pop_back();
  return "the desktop portal answered: " + text;
}

}  // namespace

ScreenCastSession::ScreenCastSession() : context(g_main_context_new()) {}

ScreenCastSession::~ScreenCastSession() {
  if (bus != nullptr) {
    // A session the portal has already closed is not closed again. The call is limited to two
    // seconds, so a hanging portal cannot hold up the end for long.
    if (!sessionPath.empty() && !closed) {
      GVariant* reply = g_dbus_connection_call_sync(bus, PortalName, sessionPath.c_str(), SessionInterface, "Close",
                                                    nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (reply != nullptr) g_variant_unref(reply);
    }
    // The subscription points at this object's closed flag, so it must go before the object does.
    if (closedSubscription != 0) g_dbus_connection_signal_unsubscribe(bus, closedSubscription);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  // The session owns this descriptor; the grabber works on a duplicate of it.
  if (cast.pipewireFd >= 0) close(cast.pipewireFd);
  g_main_context_unref(context);
}

// Reads one property of the screen cast interface. A failed call or a value that is not a 32-bit
// unsigned gives 0 with *found false, which sets it apart from a property that really is 0.
unsigned ScreenCastSession::readUnsignedProperty(const char* name, bool* found) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, PortalName, PortalPath, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", ScreenCastInterface, name), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NONE, QuickAnswerMs, nullptr, &error);
  *found = false;
  if (reply == nullptr) {
    g_error_free(error);
    return 0;
  }
  GVariant* value = nullptr;
  // The reply wraps the value in a variant; unwrapping gives a reference of its own, released
  // below.
  g_variant_get(reply, "(v)", &value);
  unsigned number = 0;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    number = g_variant_get_uint32(value);
    *found = true;
  }
  g_variant_unref(value);
  g_variant_unref(reply);
  return number;
}

// Makes one portal call and waits for its Response signal. A floating leading tuple is consumed,
// and options is ended here, so the caller must initialise it again before the next request. A
// negative waitMs waits without limit. *results is set only when the returned problem is empty,
// and then the caller must unref it.
std::string ScreenCastSession::request(const char* method, GVariant* leading, GVariantBuilder* options, int waitMs,
                                       GVariant** results) {
  // The counter gives each request its own path, so that an answer to one cannot be taken for
  // another's: process 4711 uses vistrel4711_1, then vistrel4711_2.
  const std::string token = "vistrel" + std::to_string(getpid()) + "_" + std::to_string(++tokenCounter);
  const std::string path = std::string(PortalPath) + "/request/" + senderElement(bus) + "/" + token;
  g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));

  // The arguments: what comes before the options, then the options.
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_TUPLE);
  if (leading != nullptr) {
    // Sinking the floating reference makes the tuple ours, so the unref after the loop frees it.
    g_variant_ref_sink(leading);
    GVariantIter iter;
    g_variant_iter_init(&iter, leading);
    while (GVariant* child = g_variant_iter_next_value(&iter)) {
      g_variant_builder_add_value(&arguments, child);
      g_variant_unref(child);
    }
    g_variant_unref(leading);
  }
  g_variant_builder_add_value(&arguments, g_variant_builder_end(options));

  Answer answer;
  const unsigned subscription =
      g_dbus_connection_signal_subscribe(bus, PortalName, RequestInterface, "Response", path.c_str(), nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onResponse, &answer, nullptr);
  GError* error = nullptr;
  // This reply only acknowledges the request. A Response that comes in meanwhile is queued in our
  // context and reaches answer once the loop below iterates it.
  GVariant* reply = g_dbus_connection_call_sync(bus, PortalName, PortalPath, ScreenCastInterface, method,
                                                g_variant_builder_end(&arguments), G_VARIANT_TYPE("(o)"),
                                                G_DBUS_CALL_FLAGS_NONE, QuickAnswerMs, nullptr, &error);
  std::string problem;
  if (reply == nullptr) {
    problem = errorSentence(error);
    g_error_free(error);
  } else {
    g_variant_unref(reply);
    // In microseconds of the monotonic clock, which a change of the system's time does not move;
    // -1 stands for no limit.
    const gint64 deadline = waitMs < 0 ? -1 : g_get_monotonic_time() + static_cast<gint64>(waitMs) * 1000;
    GSource* timer = g_timeout_source_new(100);
    g_source_set_callback(timer, wakeUp, nullptr, nullptr);
    g_source_attach(timer, context);
    // A closed session ends the wait too; otherwise an unlimited wait for the dialog could go on
    // after the cast is gone.
    while (!answer.arrived && !closed && (deadline < 0 || g_get_monotonic_time() < deadline)) {
      // Blocks until a source is ready, which the timer brings about roughly every 100 ms.
      g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(timer);
    g_source_unref(timer);
    // An answer that did arrive counts even if the session was closed as well.
    if (!answer.arrived) {
      problem = closed ? "the desktop portal closed the screen cast" : "the desktop portal did not answer";
    } else if (answer.response == ResponseCancelled) {
      problem = "the screen cast was cancelled in the desktop's dialog";
    } else if (answer.response != ResponseSuccess) {
      problem = "the desktop refused the screen cast";
    }
  }
  // answer is about to go out of scope, so the signal must no longer reach it.
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  if (problem.empty()) {
    *results = answer.results;
  } else if (answer.results != nullptr) {
    // A refusal brings a results dictionary as well, which nobody else will release.
    g_variant_unref(answer.results);
  }
  return problem;
}

std::string ScreenCastSession::open(const std::string& restoreToken, bool wantCursor, std::string* newToken) {
  // GDBus delivers a signal to the context that was the thread's default when it was subscribed
  // to, so every subscription in openCast has to be made between this push and the pop. The steps
  // are a separate method so that each of their early returns still reaches the pop.
  g_main_context_push_thread_default(context);
  const std::string problem = openCast(restoreToken, wantCursor, newToken);
  g_main_context_pop_thread_default(context);
  return problem;
}

// Runs the portal's steps in their required order and returns at the first problem. The bus,
// session path and descriptor are stored in members as they are gained, so an early return leaves
// them to the destructor.
std::string ScreenCastSession::openCast(const std::string& restoreToken, bool wantCursor, std::string* newToken) {
  newToken->clear();
  GError* error = nullptr;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_error_free(error);
    return "there is no D-Bus session bus, so no desktop portal to record through";
  }
  bool found = false;
  const unsigned version = readUnsignedProperty("version", &found);
  if (!found) {
    // The reason: no portal at all, or one without a screen cast.
    GVariant* reply =
        g_dbus_connection_call_sync(bus, PortalName, PortalPath, "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, QuickAnswerMs, nullptr, &error);
    // If even the ping fails, its error tells why; if it succeeds, the portal is there but has no
    // readable screen cast version.
    if (reply == nullptr) {
      const std::string problem = errorSentence(error);
      g_error_free(error);
      return problem;
    }
    g_variant_unref(reply);
    return "the desktop portal offers no screen cast on this desktop";
  }
  const unsigned sources = readUnsignedProperty("AvailableSourceTypes", &found);
  // Only a mask that was read and lacks the monitor bit ends the attempt; an unreadable property
  // does not.
  if (found && (sources & SourceMonitor) == 0) return "the desktop portal offers no screen cast of a monitor";
  const unsigned cursorModes = readUnsignedProperty("AvailableCursorModes", &found);
  unsigned cursorMode = 0;
  if (wantCursor) {
    // Metadata comes first because the grabber can then draw the cursor or leave it out. A mask of
    // 7 gives 4, a mask of 3 gives 2, and a mask with neither bit gives 0, which leaves the option
    // out below.
    cursorMode = (cursorModes & CursorMetadata) != 0   ? CursorMetadata
                 : (cursorModes & CursorEmbedded) != 0 ? CursorEmbedded
                                                       : 0;
  } else if ((cursorModes & CursorHidden) != 0) {
    cursorMode = CursorHidden;
  }

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("vistrel"));
  GVariant* results = nullptr;
  std::string problem = request("CreateSession", nullptr, &options, QuickAnswerMs, &results);
  if (!problem.empty()) return problem;
  const gchar* handle = nullptr;
  // handle points into results, so it is copied before the unref.
  if (g_variant_lookup(results, "session_handle", "&s", &handle)) sessionPath = handle;
  g_variant_unref(results);
  // The path goes into object path arguments later, which GLib accepts only when well formed. It
  // is cleared on failure so that the destructor does not try to close it.
  if (sessionPath.empty() || !g_variant_is_object_path(sessionPath.c_str())) {
    sessionPath.clear();
    return "the desktop portal gave no screen cast session";
  }
  // Subscribed to as soon as the path is known, so that the waits of the next two requests notice
  // a session closed under them.
  closedSubscription =
      g_dbus_connection_signal_subscribe(bus, PortalName, SessionInterface, "Closed", sessionPath.c_str(), nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onClosed, &closed, nullptr);

  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(SourceMonitor));
  g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
  if (cursorMode != 0) g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(cursorMode));
  // Tokens came with the fourth version of the interface.
  if (version >= 4) {
    // Asks for a token to be returned with Start, so that a later recording can restore the
    // choice.
    g_variant_builder_add(&options, "{sv}", "persist_mode", g_variant_new_uint32(PersistUntilRevoked));
    if (!restoreToken.empty()) {
      g_variant_builder_add(&options, "{sv}", "restore_token", g_variant_new_string(restoreToken.c_str()));
    }
  }
  problem = request("SelectSources", g_variant_new("(o)", sessionPath.c_str()), &options, QuickAnswerMs, &results);
  if (!problem.empty()) return problem;
  g_variant_unref(results);

  // The dialog, unless the token still holds: as long as the user takes.
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  problem = request("Start", g_variant_new("(os)", sessionPath.c_str(), ""), &options, -1, &results);
  if (!problem.empty()) return problem;
  const gchar* token = nullptr;
  // Copied before results is released. Without a token in the answer *newToken stays empty, and
  // the caller then stores that in place of the old one.
  if (g_variant_lookup(results, "restore_token", "&s", &token)) *newToken = token;
  GVariant* streams = g_variant_lookup_value(results, "streams", G_VARIANT_TYPE("a(ua{sv})"));
  g_variant_unref(results);
  // streams holds its own reference, so it outlives results and must be released on both ways out.
  if (streams == nullptr || g_variant_n_children(streams) == 0) {
    if (streams != nullptr) g_variant_unref(streams);
    return "the desktop portal started a screen cast with no monitor in it";
  }
  GVariant* properties = nullptr;
  // Only the first stream is used, in keeping with the request for a single source.
  g_variant_get_child(streams, 0, "(u@a{sv})", &cast.nodeId, &properties);
  g_variant_unref(streams);
  const bool sized = g_variant_lookup(properties, "size", "(ii)", &cast.logicalWidth, &cast.logicalHeight);
  g_variant_unref(properties);
  // Without a positive size there is no scale from the placed area to the stream's pixels.
  if (!sized || cast.logicalWidth <= 0 || cast.logicalHeight <= 0) {
    return "the desktop portal did not say the size of the monitor it casts";
  }
  // False for an embedded cursor, which is already part of the picture; the grabber must not draw
  // a second one over it.
  cast.cursorAsMetadata = cursorMode == CursorMetadata;

  GVariantBuilder empty;
  g_variant_builder_init(&empty, G_VARIANT_TYPE_VARDICT);
  GUnixFDList* fds = nullptr;
  // The descriptor travels beside the message, in a list; the reply itself holds only an index
  // into it.
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, PortalName, PortalPath, ScreenCastInterface, "OpenPipeWireRemote",
      g_variant_new("(oa{sv})", sessionPath.c_str(), &empty), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
      QuickAnswerMs, nullptr, &fds, nullptr, &error);
  if (reply == nullptr) {
    problem = errorSentence(error);
    g_error_free(error);
    return problem;
  }
  gint32 index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  if (fds != nullptr) {
    // The list hands out a duplicate, so releasing the list leaves ours open. It gives -1 on
    // failure, which is caught below.
    cast.pipewireFd = g_unix_fd_list_get(fds, index, nullptr);
    g_object_unref(fds);
  }
  if (cast.pipewireFd < 0) return "the desktop portal gave no PipeWire connection for the screen cast";
  return std::string();
}

// Dispatches what is pending without waiting and returns false once the portal has closed the
// session. After opening, this is what lets the Closed signal through, so it has to be called
// regularly during a recording.
bool ScreenCastSession::service() {
  while (g_main_context_iteration(context, FALSE)) {
  }
  return !closed;
}

}  // namespace vistrel
