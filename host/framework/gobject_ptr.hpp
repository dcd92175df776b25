/*
 * Deleters that let unique_ptr drop a GObject reference with g_object_unref, or release GLib
 * memory with g_free, when the pointer goes.
 */
#pragma once
// Owning pointers for GLib objects.

#include <glib-object.h>

#include <memory>

namespace quillmere::framework {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<gchar, GFree>;

}  // namespace quillmere::framework
