#include "devices/diode.h"

namespace devices {

DiodeFit diode_fit;

namespace {
const worksheet::RowSpec kRows[16] = {};
worksheet::PassResult pass() { return worksheet::PassResult::done; }
void build_output() {}
}  // namespace

const worksheet::DeviceKind kDiode = {0, "ZV24DIOD.TXT", 0, 27, 3, 15, 18, 5, 14, kRows, nullptr, pass, build_output};

void gen_diode() { worksheet::run_generator(kDiode); }

}  // namespace devices
