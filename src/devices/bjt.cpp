#include "devices/bjt.h"

namespace devices {

namespace {
const worksheet::RowSpec kRows[20] = {};
worksheet::PassResult pass() { return worksheet::PassResult::done; }
void build_output() {}
}  // namespace

const worksheet::DeviceKind kBjt = {2, "ZV24BJT.TXT", 0, 30, 3, 19, 18, 0, 15, kRows, nullptr, pass, build_output};

void gen_bjt() { worksheet::run_generator(kBjt); }

}  // namespace devices
