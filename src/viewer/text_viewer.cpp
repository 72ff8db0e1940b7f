#include "viewer/text_viewer.h"

namespace viewer {

ViewBuffer view_buffer;
ViewerState view_state;

int load_text_file(const std::string&) { return 0; }
void listing_to_view(int) {}
int text_viewer() { return 0; }
void reset_viewer_state() { view_state = ViewerState{}; }

}  // namespace viewer
