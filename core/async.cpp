// Asynchronous conversion: task pool, input and output queues.
//
// Until the asynchronous machinery is in place an asynchronous handle cannot
// be created (QLX_CreateEx returns NULL for it), so none of the hooks below
// is ever reached with a task.
#include "core/driver.h"
#include "core/instance.h"
#include "core/planning/slice_run.h"

namespace qlx {

bool qlx_create_async_objects(qlx_master_t*) { return false; }
void qlx_destroy_async_objects(qlx_master_t*) {}
void qlx_wait_all_tasks_returned(qlx_master_t*) {}
void qlx_abort_async(qlx_master_t* m) { m->abort.store(1); }
void qlx_async_begin_task(qlx_t*, int32_t) {}
int32_t qlx_async_skip_rows(qlx_slice_run_t*) { return 0; }
void qlx_async_slice_finished(qlx_slice_run_t*) {}

}  // namespace qlx
