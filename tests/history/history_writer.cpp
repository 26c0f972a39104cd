// history_writer TARGET SERIAL COUNT: records COUNT runs of one module into TARGET as fast as it
// can; the tests start two at once against one database. Exit 0 when every run was written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/history_db.h"
#include "history/history_store.h"
#include "history/history_target.h"
#include "sample_runs.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    HistoryTarget target;
    std::string error;
    if (!parse_history_target(argv[1], &target, &error)) return 2;
    try {
        const int count = std::atoi(argv[3]);
        for (int i = 0; i < count; ++i) {
            // A connection per run, as every run of a station opens its own.
            auto db = open_history(target);
            SampleRunShape shape;
            shape.serial = argv[2];
            shape.contact_paths = 200;
            shape.started_at = 1.8e9 + i;
            if (!record_history_run(*db, sample_run(shape))) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "history_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
