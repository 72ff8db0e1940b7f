#include "library/model_removal.h"

#include <cerrno>

namespace library {

namespace {

std::string_view bytes_of(std::string_view file, const ModelEntry& m) {
  return file.substr(m.begin, m.end - m.begin);
}

// Which of the models with the same name and bytes it is, counted from 0.
int occurrence(std::string_view file, const LibraryIndex& index, const ModelEntry& model) {
  int n = 0;
  for (const ModelEntry& m : index.models) {
    if (&m == &model || m.begin >= model.begin) break;
    if (m.name == model.name && bytes_of(file, m) == bytes_of(file, model)) ++n;
  }
  return n;
}

}  // namespace

Removal remove_model(const std::string& pc_path, std::string_view listed, const ModelEntry& model) {
  Removal removal;
  const platform::UpdateLock lock = platform::lock_for_update(pc_path);
  if (lock.busy()) {
    removal.status = RemoveStatus::busy;
    return removal;
  }
  const platform::ReadResult now = platform::read_file(pc_path);
  if (now.status != platform::FileStatus::ok) {
    removal.read_error = now.error != 0 ? now.error : ENOENT;
    return removal;
  }
  const LibraryIndex listed_index = index_library(listed);
  const ModelEntry* as_listed = nullptr;
  for (const ModelEntry& m : listed_index.models)
    if (m.begin == model.begin && m.end == model.end) as_listed = &m;
  if (as_listed == nullptr) {
    removal.status = RemoveStatus::gone;
    return removal;
  }
  // The same model in the file as it is now: the same name and bytes, the
  // same one of those with them.
  const LibraryIndex index = index_library(now.bytes);
  const std::string_view wanted = bytes_of(listed, *as_listed);
  int skip = occurrence(listed, listed_index, *as_listed);
  const ModelEntry* found = nullptr;
  for (const ModelEntry& m : index.models) {
    if (m.name != model.name || bytes_of(now.bytes, m) != wanted) continue;
    if (skip-- == 0) {
      found = &m;
      break;
    }
  }
  if (found == nullptr) {
    removal.status = RemoveStatus::gone;
    return removal;
  }
  removal.written = platform::replace_file(pc_path, without_model(now.bytes, *found));
  removal.status = removal.written.ok() ? RemoveStatus::removed : RemoveStatus::failed;
  return removal;
}

}  // namespace library
