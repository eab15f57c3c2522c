// Small owning wrappers for the GLib, GTK and cairo objects the window holds
// itself. Widgets placed in a container belong to it and need none. Native
// front end only; user-interface thread only.
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace vistrel {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// A reference to a GObject that this owner holds (and drops when it goes).
template <typename T>
using GObjectRef = std::unique_ptr<T, GObjectUnref>;

struct CairoRegionDestroy {
  void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
using CairoRegion = std::unique_ptr<cairo_region_t, CairoRegionDestroy>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
// Text that GLib allocated (a file name from the chooser, say).
using GText = std::unique_ptr<char, GFreeDeleter>;

// An event source attached to the default main context, removed when its
// owner goes. Move-only.
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  ~SourceId() { reset(); }
  SourceId(SourceId&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  SourceId& operator=(SourceId&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = other.id_;
      other.id_ = 0;
    }
    return *this;
  }
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;

  void reset() {
    if (id_ != 0) g_source_remove(id_);
    id_ = 0;
  }
  // Forgets the source without removing it: for a callback that is about to
  // answer G_SOURCE_REMOVE itself.
  void release() { id_ = 0; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

}  // namespace vistrel
