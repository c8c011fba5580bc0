// The module's one copy of the counting code, with the seven exported instantiations.
#include "contracts/sink_ref_counted.h"

#include "contracts/long_cnn_interfaces.h"

SinkRefCountedBase::SinkRefCountedBase() : ref_count_(0) {}

SinkRefCountedBase::~SinkRefCountedBase() = default;

bool SinkRefCountedBase::HasOneRef() const {
  return ref_count_ == 1;
}

void SinkRefCountedBase::AddRef() const {
  ++ref_count_;
}

bool SinkRefCountedBase::Release() const {
  return --ref_count_ == 0;
}

template <class T>
SinkRefCounted<T>::SinkRefCounted() = default;

template <class T>
SinkRefCounted<T>::~SinkRefCounted() = default;

template <class T>
void SinkRefCounted<T>::AddRef() const {
  SinkRefCountedBase::AddRef();
}

template <class T>
void SinkRefCounted<T>::Release() const {
  if (SinkRefCountedBase::Release()) delete static_cast<const T*>(this);
}

// Exported through the declarations in the header, which carry the export attribute.
template class SinkRefCounted<VLongCnnStub>;
template class SinkRefCounted<VLongCnnServiceStub>;
template class SinkRefCounted<VLongCnnRequestListener>;
template class SinkRefCounted<VLongCnnListener>;
template class SinkRefCounted<VBeLongCnnRequestCallback>;
template class SinkRefCounted<VLongCnnInstProxy>;
template class SinkRefCounted<VLongCnnEvtCallback>;
