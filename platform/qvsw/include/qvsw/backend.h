// What a switch-driver backend provides to the qvsw layer. The layer checks handles against 0
// (simulation), NULL out-pointers and status texts; the backend owns its sessions and modules.
// A backend is a shared library exporting `qvsw_backend` (see below).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvsw {

class Backend {
public:
    virtual ~Backend() = default;

    // Empty when the backend can serve; otherwise why not (named in QVSW_ERR_BENCH texts).
    virtual std::string load_error() = 0;
    virtual std::vector<std::string> resources() = 0;

    virtual int open(const char* resource, int reset, int* session) = 0;
    virtual int close(int session) = 0;
    virtual int reset(int session) = 0;
    virtual int card_id(int session, std::string* id) = 0;
    virtual int sub_counts(int session, int* inputs, int* outputs) = 0;
    virtual int sub_info(int session, int sub, int* type, int* rows, int* columns) = 0;
    virtual int sub_attribute(int session, int sub, int code, int* value) = 0;

    virtual int clear_card(int session) = 0;
    virtual int clear_sub(int session, int sub) = 0;
    virtual int set_crosspoint(int session, int sub, int row, int column, int state) = 0;
    virtual int get_crosspoint(int session, int sub, int row, int column, int* state) = 0;
    virtual int set_channel(int session, int sub, int channel, int state) = 0;
    virtual int get_channel(int session, int sub, int channel, int* state) = 0;
    virtual int channel_pattern(int session, int sub, std::vector<std::uint32_t>* words) = 0;
    virtual int operate_switch(int session, int sub, int function, int segment, int number, int subSwitch,
                               int action, int* state) = 0;

    virtual int res_set(int session, int sub, int mode, double ohms) = 0;
    virtual int res_get(int session, int sub, double* ohms) = 0;
    virtual int res_info(int session, int sub, double* minOhms, double* maxOhms, double* percent,
                         double* ohms) = 0;
    virtual int cal_read(int session, int sub, int store, int offset, int count, double* values) = 0;
    virtual int cal_write(int session, int sub, int store, int offset, int count, const double* values) = 0;
    virtual int cal_date_read(int session, int sub, int store, int* year, int* day, int* interval) = 0;
    virtual int cal_date_write(int session, int sub, int store, int interval) = 0;
    virtual int cal_point(int session, int sub, int index) = 0;
};

} // namespace qvsw

// Exported by a backend library: the backend instance (owned by the library).
extern "C" qvsw::Backend* qvsw_backend();
using qvsw_backend_fn = qvsw::Backend* (*)();
