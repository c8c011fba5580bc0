// Compiled, never run: the interface headers stand without iostreams, so a client that includes
// only them does not pull in <ostream> (libc++, libstdc++ and Microsoft's library guard it with
// the macros below).
#include "contracts/long_cnn_interfaces.h"
#include "contracts/proxy_service.h"
#include "contracts/ref_ptr.h"
#include "contracts/task_runner_ref.h"

#if defined(_LIBCPP_OSTREAM) || defined(_GLIBCXX_OSTREAM) || defined(_OSTREAM_)
#error "the interface headers include <ostream>"
#endif
