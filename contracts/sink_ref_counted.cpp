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

// Exported through the header's declarations, or, in the Microsoft C++ ABI, through these
// definitions (see contracts/export.h).
template class QUORLONGCNN_TEMPLATE_INSTANCE_API SinkRefCounted<VLongCnnStub>;
template class QUORLONGCNN_TEMPLATE_INSTANCE_API SinkRefCounted<VLongCnnServiceStub>;
template class QUORLONGCNN_TEMPLATE_INSTANCE_API SinkRefCounted<VLongCnnRequestListener>;
template class QUORLONGCNN_TEMPLATE_INSTANCE_API SinkRefCounted<VLongCnnListener>;
template class QUORLONGCNN_TEMPLATE_INSTANCE_API SinkRefCounted<VBeLongCnnRequestCallback>;
template class QUORLONGCNN_TEMPLATE_INSTANCE_API SinkRefCounted<VLongCnnInstProxy>;
template class QUORLONGCNN_TEMPLATE_INSTANCE_API SinkRefCounted<VLongCnnEvtCallback>;
