# The sample host's own test: it runs, its flags behave, and its trace shows the module doing
# what hosts and clients rely on, in order. Each expected block is a run of consecutive lines of
# the trace, and the blocks must appear in this order; anything may stand between two blocks.
#
#   cmake -DSAMPLE_HOST=path [-DEMULATOR=wine] -P this file
#
# Rule: a block is what the module must do, not what it happens to print today; a change in the
# module that a host or client would notice breaks one of them.
if(NOT DEFINED SAMPLE_HOST)
  message(FATAL_ERROR "check_trace.cmake needs -DSAMPLE_HOST=...")
endif()

function(run_sample_host out_exit out_stdout)
  execute_process(COMMAND ${EMULATOR} "${SAMPLE_HOST}" ${ARGN}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}")
  set(${out_exit} "${exit_code}" PARENT_SCOPE)
  set(${out_stdout} "${output}" PARENT_SCOPE)
endfunction()

run_sample_host(exit_code trace)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "sample_host exited with ${exit_code}")
endif()
run_sample_host(exit_code explicit_trace --trace)
if(NOT exit_code EQUAL 0 OR NOT explicit_trace STREQUAL trace)
  message(FATAL_ERROR "sample_host --trace does not print the default trace")
endif()
run_sample_host(exit_code diagram --mermaid)
if(NOT exit_code EQUAL 0 OR NOT diagram MATCHES "^sequenceDiagram\n  participant host\n")
  message(FATAL_ERROR "sample_host --mermaid does not print a sequence diagram")
endif()
run_sample_host(exit_code nothing --scenario nonsense)
if(exit_code EQUAL 0 OR NOT nothing STREQUAL "")
  message(FATAL_ERROR "an unknown scenario must fail and print no trace")
endif()

set(expected
  # Set-up: the listener goes to the service stub, and the registration answers its answer.
  "client -> module  service#1.RegisterRequestCallback(0, requests#1)
  module -> host    serviceStub#1.SetRequestListener(listener#1) = true
client <- module  RegisterRequestCallback = true"
  # Requests reach the callback unchanged, and both answers come back unchanged.
  "  module -> client  requests#1.OnBeRequested({00000001-1111-2222-3344-5566778899aa}, 1, 2, 3) = true
host   <- module  OnRequest = true"
  "  module -> client  requests#1.OnBeRequested({00000002-1111-2222-3344-5566778899bb}, 0, 5, 6) = false
host   <- module  OnRequest = false"
  "host   -> module  listener#1.OnRequestAux(7, 8, 9) = true"
  # Re-registration: the first callback loses the module's reference, the second one answers.
  "  module -> client  requests#1.~VBeLongCnnRequestCallback()
client <- module  RegisterRequestCallback = true"
  "  module -> client  requests#2.OnBeRequested({00000003-1111-2222-3344-5566778899cc}, 4, 0, 0) = true"
  # A refused probe builds nothing and gives the stub back.
  "client -> module  service#1.CreateProbedInstance(100, 0, 0, events#1, 1, runner#1)
  module -> host    serviceStub#1.CreateStub(100, 0, &stub) = true, stub = stub#1
  module -> host    stub#1.Probe(100, 0) = false
  module -> host    stub#1.~VLongCnnStub()
client <- module  CreateProbedInstance = false"
  # An instance's life: SetInstProxy, GetKey, AttachListener, then filed under the lock.
  "client -> module  service#1.CreateInstance(300, 7, 3, events#3, runner#1)
  module -> host    serviceStub#1.CreateStub(300, 7, &stub) = true, stub = stub#3
  module -> client  events#3.SetInstProxy(instProxy#2) = true
  module -> client  events#3.GetKey(&key) = true, key = 3
  module -> host    stub#3.AttachListener(300, 3, proxy#2, runner#1) = true
  module -> base    lock#1.Lock()
  module -> base    lock#1.Unlock()
client <- module  CreateInstance = true"
  "host   -> module  proxy#2.OnStateChanged(301, 4, 1)
  module -> client  events#3.OnStateChanged(301, 4, 1) = true
host   <- module  OnStateChanged = true"
  "host   -> module  proxy#2.OnStateChanged(301, 4, 2)
  module -> client  events#3.OnQuery(301, 4) = true
host   <- module  OnStateChanged = true"
  "  module -> client  events#3.OnCall2(301, 4, 5, inout = 10) = true, inout = 15
host   <- module  OnCall2 = true, inout = 15"
  "client -> module  instProxy#2.Exchange(1, 2, 3, value = 40)
  module -> host    stub#3.Exchange(1, 2, 3, 40, &out) = true, out = 46
client <- module  Exchange = true, value = 46"
  "client -> module  instProxy#2.Stop(301, 4, 8, 9)
  module -> host    stub#3.Stop(301, 4) = true
client <- module  Stop = true"
  # Type 4: relayed first, then the close notification takes the registry's lock.
  "host   -> module  proxy#2.OnStateChanged(301, 4, 4)
  module -> client  events#3.OnStateChanged(301, 4, 4) = true
  module -> base    lock#1.Lock()
  module -> base    lock#1.Unlock()
host   <- module  OnStateChanged = true"
  # Teardown of a closed instance, with the handle and id of type 1: nobody is told again.
  "host   -> module  proxy#2.Release()
  module -> base    log quorlongcnninstanceproxy.cpp:30 severity 0 \"CQuorLongCnnInstanceProxy destroy\"
  module -> host    stub#3.Stop(301, 4) = true
  module -> host    stub#3.DetachListener(301, 4) = true
  module -> host    stub#3.~VLongCnnStub()
host   <- module  Release returned"
  # Teardown of an open instance: log, Stop, DetachListener, the close notification, then the
  # client's callback and the host's stub are released.
  "host   -> module  proxy#1.Release()
  module -> base    log quorlongcnninstanceproxy.cpp:30 severity 0 \"CQuorLongCnnInstanceProxy destroy\"
  module -> host    stub#2.Stop(200, 2) = true
  module -> host    stub#2.DetachListener(200, 2) = true
  module -> base    lock#1.Lock()
  module -> base    lock#1.Unlock()
  module -> client  events#2.~VLongCnnEvtCallback()
    client -> module  instProxy#1.Release()
  module <- client  ~VLongCnnEvtCallback returned
  module -> host    stub#2.~VLongCnnStub()
host   <- module  Release returned"
  # After the instance has gone, its VLongCnnInstProxy answers true and reaches nobody.
  "client -> module  instProxy#2.Signal(12) = true"
)

set(rest "\n${trace}")
set(previous "the start of the trace")
foreach(block IN LISTS expected)
  string(FIND "${rest}" "\n${block}\n" found_at)
  if(found_at EQUAL -1)
    message("The whole trace:\n${trace}")
    message(FATAL_ERROR "After ${previous}, the trace lacks these lines:\n${block}")
  endif()
  string(LENGTH "\n${block}" block_length)
  math(EXPR next_at "${found_at} + ${block_length}")
  string(SUBSTRING "${rest}" ${next_at} -1 rest)
  string(REGEX REPLACE "\n.*" "" previous "${block}")
  set(previous "'${previous}'")
endforeach()
list(LENGTH expected block_count)
message(STATUS "sample_host: its flags work, and all ${block_count} expected blocks are in order")
