#include "platform/terminal_console.h"

namespace platform {

TerminalConsole::TerminalConsole() {}
TerminalConsole::~TerminalConsole() {}
bool TerminalConsole::key_waiting() { return false; }
void TerminalConsole::discard_waiting_keys() {}
void TerminalConsole::present() {}
void TerminalConsole::suspend() {}
void TerminalConsole::resume() {}
int TerminalConsole::next_key() { return 27; }
void restore_terminal() {}

}  // namespace platform
