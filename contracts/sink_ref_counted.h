// The reference counting shared by every counted interface, whichever side implements it.
//
//   new Impl            count 0   (nobody holds it; counting never destroys it)
//   AddRef()            count 1
//   AddRef()            count 2   HasOneRef() is false again
//   Release()           count 1
//   Release()           count 0   -> destroyed through T's virtual destructor
//
// Rule: every Release matches an earlier AddRef. The count is a plain integer, so the references
// to one object are taken and dropped by one thread at a time. The members are defined in the
// module and the seven instantiations are exported from it, so hosts and clients always run the
// module's copies and an object is always freed by the code of the side that implemented it.
#ifndef CONTRACTS_SINK_REF_COUNTED_H_
#define CONTRACTS_SINK_REF_COUNTED_H_

#include <cstdint>

#include "contracts/export.h"

/// The plain (not thread-safe) count of every counted interface, defined in the module.
class QUORLONGCNN_API SinkRefCountedBase {
 public:
  /// True when exactly one reference is held.
  bool HasOneRef() const;

  SinkRefCountedBase(const SinkRefCountedBase&) = delete;
  SinkRefCountedBase& operator=(const SinkRefCountedBase&) = delete;

 protected:
  /// Starts the count at 0.
  SinkRefCountedBase();
  ~SinkRefCountedBase();

  /// Takes one reference.
  void AddRef() const;
  /// Gives back one reference. True exactly when this call brought the count to 0.
  bool Release() const;

 private:
  mutable int32_t ref_count_;
};

/// The counting of a counted interface T.
///
/// T derives from SinkRefCounted<T> and declares a virtual destructor, so that the object's
/// virtual-table pointer comes first and the count follows it directly.
template <class T>
class SinkRefCounted : public SinkRefCountedBase {
 public:
  SinkRefCounted();
  ~SinkRefCounted();

  /// Takes one reference.
  void AddRef() const;
  /// Gives back one reference; destroys the object as a T when this call gave back the last one.
  void Release() const;
};

class VLongCnnStub;
class VLongCnnServiceStub;
class VLongCnnRequestListener;
class VLongCnnListener;
class VBeLongCnnRequestCallback;
class VLongCnnInstProxy;
class VLongCnnEvtCallback;

extern template class QUORLONGCNN_EXTERN_TEMPLATE_API SinkRefCounted<VLongCnnStub>;
extern template class QUORLONGCNN_EXTERN_TEMPLATE_API SinkRefCounted<VLongCnnServiceStub>;
extern template class QUORLONGCNN_EXTERN_TEMPLATE_API SinkRefCounted<VLongCnnRequestListener>;
extern template class QUORLONGCNN_EXTERN_TEMPLATE_API SinkRefCounted<VLongCnnListener>;
extern template class QUORLONGCNN_EXTERN_TEMPLATE_API SinkRefCounted<VBeLongCnnRequestCallback>;
extern template class QUORLONGCNN_EXTERN_TEMPLATE_API SinkRefCounted<VLongCnnInstProxy>;
extern template class QUORLONGCNN_EXTERN_TEMPLATE_API SinkRefCounted<VLongCnnEvtCallback>;

#endif  // CONTRACTS_SINK_REF_COUNTED_H_
