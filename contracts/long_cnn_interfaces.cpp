// The interfaces' constructors and destructors live here, so their virtual tables and type
// information are emitted once, in the module, and exported with them.
#include "contracts/long_cnn_interfaces.h"

#include "contracts/proxy_service.h"

VLongCnnRequestListener::VLongCnnRequestListener() = default;
// Defaulted here instead of in the class, the destructor is not inline. Under the Itanium C++ ABI
// it is the key function, the first virtual that is neither pure nor inline, so the virtual table
// is emitted only where it is defined.
VLongCnnRequestListener::~VLongCnnRequestListener() = default;

VLongCnnListener::VLongCnnListener() = default;
VLongCnnListener::~VLongCnnListener() = default;
// Not pure, unlike the listener's other operations: a derived class that leaves it out still
// compiles and answers false.
bool VLongCnnListener::OnDisconnectLongCnn() {
  return false;
}

VLongCnnStub::VLongCnnStub() = default;
VLongCnnStub::~VLongCnnStub() = default;

VLongCnnServiceStub::VLongCnnServiceStub() = default;
VLongCnnServiceStub::~VLongCnnServiceStub() = default;

VBeLongCnnRequestCallback::VBeLongCnnRequestCallback() = default;
VBeLongCnnRequestCallback::~VBeLongCnnRequestCallback() = default;

VLongCnnInstProxy::VLongCnnInstProxy() = default;
VLongCnnInstProxy::~VLongCnnInstProxy() = default;

VLongCnnEvtCallback::VLongCnnEvtCallback() = default;
VLongCnnEvtCallback::~VLongCnnEvtCallback() = default;

IQuorLongCnnProxyService::IQuorLongCnnProxyService() = default;
// A declared copy constructor suppresses the implicit default constructor, so the one above must
// be spelled out.
IQuorLongCnnProxyService::IQuorLongCnnProxyService(const IQuorLongCnnProxyService&) = default;
IQuorLongCnnProxyService& IQuorLongCnnProxyService::operator=(const IQuorLongCnnProxyService&) =
    default;
IQuorLongCnnProxyService::~IQuorLongCnnProxyService() = default;
