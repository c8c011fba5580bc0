// Compiled, never run: one call of every pinned operation through its interface, each in a
// function of its own, so that the compiler's layout dumps (GCC's class dump for the mingw-w64
// flavour, clang's Microsoft-ABI dumps for the Visual C++ one) print every class's virtual-table
// slots and record layout, and the code shows how each call travels (calling convention, and
// where a by-value TaskRunnerRef is built and destroyed). windows/check_layout_table.sh turns it
// into each row's abi/ROW/layout.txt.
#include "contracts/quorlongcnn.h"

#define PROBE(Interface, Operation, ...)                    \
  bool probe_##Interface##_##Operation(Interface* object) { \
    return object->Operation(__VA_ARGS__);                  \
  }

PROBE(IQuorLongCnnProxyService, RegisterRequestCallback, 0, nullptr)
PROBE(IQuorLongCnnProxyService, SetServiceStub, nullptr)
PROBE(IQuorLongCnnProxyService, CreateProbedInstance, 0, 0, 0, nullptr, 0, TaskRunnerRef())
PROBE(IQuorLongCnnProxyService, CreateInstance, 0, 0, 0, nullptr, TaskRunnerRef())
PROBE(VLongCnnServiceStub, SetRequestListener, nullptr)
PROBE(VLongCnnServiceStub, CreateStub, 0, 0, nullptr)
PROBE(VLongCnnRequestListener, OnRequest, LongCnnGuid{}, 0, 0, 0)
PROBE(VLongCnnRequestListener, OnRequestAux, 0, 0, 0)
PROBE(VBeLongCnnRequestCallback, OnBeRequested, LongCnnGuid{}, 0, 0, 0)
PROBE(VLongCnnStub, AttachListener, 0, 0, nullptr, TaskRunnerRef())
PROBE(VLongCnnStub, DetachListener, 0, 0)
PROBE(VLongCnnStub, Probe, 0, 0)
PROBE(VLongCnnStub, QueryFlag, 0, 0, nullptr)
PROBE(VLongCnnStub, Exchange, 0, 0, 0, 0, nullptr)
PROBE(VLongCnnStub, Stop, 0, 0)
PROBE(VLongCnnStub, Signal, 0)
PROBE(VLongCnnListener, OnStateChanged, 0, 0, 0)
PROBE(VLongCnnListener, OnQuery, 0, 0)
PROBE(VLongCnnListener, OnCall1, 0, 0, 0)
PROBE(VLongCnnListener, OnCall2, 0, 0, 0, nullptr)
PROBE(VLongCnnListener, OnDisconnectLongCnn)
PROBE(VLongCnnEvtCallback, SetInstProxy, nullptr)
PROBE(VLongCnnEvtCallback, GetKey, nullptr)
PROBE(VLongCnnEvtCallback, OnStateChanged, 0, 0, 0)
PROBE(VLongCnnEvtCallback, OnQuery, 0, 0)
PROBE(VLongCnnEvtCallback, OnCall1, 0, 0, 0)
PROBE(VLongCnnEvtCallback, OnCall2, 0, 0, 0, nullptr)
PROBE(VLongCnnInstProxy, Exchange, 0, 0, 0, nullptr)
PROBE(VLongCnnInstProxy, QueryFlag, 0, 0)
PROBE(VLongCnnInstProxy, Stop, 0, 0, 0, 0)
PROBE(VLongCnnInstProxy, Signal, 0)

// The counting members, the destructor slots and the free functions.
#define PROBE_COUNTED(Interface)                        \
  void probe_##Interface##_AddRef(Interface* object) {  \
    object->AddRef();                                   \
  }                                                     \
  void probe_##Interface##_Release(Interface* object) { \
    object->Release();                                  \
  }
PROBE_COUNTED(VLongCnnServiceStub)
PROBE_COUNTED(VLongCnnRequestListener)
PROBE_COUNTED(VBeLongCnnRequestCallback)
PROBE_COUNTED(VLongCnnStub)
PROBE_COUNTED(VLongCnnListener)
PROBE_COUNTED(VLongCnnEvtCallback)
PROBE_COUNTED(VLongCnnInstProxy)

void probe_IQuorLongCnnProxyService_delete(IQuorLongCnnProxyService* object) {
  delete object;
}
bool probe_SinkRefCountedBase_HasOneRef(const VLongCnnStub* object) {
  return object->HasOneRef();
}
IQuorLongCnnProxyService* probe_RemoteUtil_GetRemoteInstance() {
  return RemoteUtil::GetRemoteInstance();
}
bool probe_HostUtil_StartHost() {
  return HostUtil::StartHost();
}
unsigned probe_LockImpl_size() {
  return sizeof(base::internal::LockImpl);
}
