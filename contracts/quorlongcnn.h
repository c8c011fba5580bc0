// Everything the module exports: include this one header to host or use the module.
//
// Rule: this header and those it includes are the binary interface; hosts and clients compile
// against them unchanged, so nothing here changes without a new major version (the version
// macros of contracts/quorlongcnn_version.h, which follow VERSION, are the one exception: they
// move with every release).
#ifndef CONTRACTS_QUORLONGCNN_H_
#define CONTRACTS_QUORLONGCNN_H_

#include "contracts/host_base.h"
#include "contracts/long_cnn_guid.h"
#include "contracts/long_cnn_interfaces.h"
#include "contracts/long_cnn_state.h"
#include "contracts/proxy_service.h"
#include "contracts/quorlongcnn_version.h"
#include "contracts/ref_ptr.h"
#include "contracts/sink_ref_counted.h"
#include "contracts/task_runner.h"
#include "contracts/task_runner_ref.h"

#endif  // CONTRACTS_QUORLONGCNN_H_
