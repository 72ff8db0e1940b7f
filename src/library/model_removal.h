// Deleting a model from a library file. Under the library's update lock
// (platform::lock_for_update, the lock every save takes), the file is read
// again as it is on disk, the model found in it by its name and bytes
// (another program may have saved into the library since it was listed),
// and the file without
// the model's lines is written in one atomic rewrite: a temporary file in
// the same folder, flushed and renamed over the old one, which keeps the
// file's mode and, where the system allows, its owner and group. Every other
// line stays byte for byte, line end included. Nothing here draws or asks.
#pragma once

#include <string>
#include <string_view>

#include "library/library_index.h"
#include "platform/files.h"

namespace library {

enum class RemoveStatus {
  removed,  // the file holds the library without the model
  gone,     // the file no longer holds the model: nothing was written
  busy,     // another program holds the library's lock: nothing was written
  failed,   // the file could not be read or written: it is as it was
};

struct Removal {
  RemoveStatus status = RemoveStatus::failed;
  platform::WriteResult written;  // the rewrite, when there was one
  int read_error = 0;             // the errno when the file could not be read again
};

// Removes the model, as `listed` (the bytes it was found in) holds it, from
// the file at pc_path.
Removal remove_model(const std::string& pc_path, std::string_view listed, const ModelEntry& model);

}  // namespace library
