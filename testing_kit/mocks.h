// GoogleMock mocks of the four interfaces that hosts and clients implement.
//
//   auto stub = MakeCounted<MockStub>();          // count 1, held by the test
//   EXPECT_CALL(*stub, Probe(7, 0)).WillOnce(Return(true));
//   EXPECT_CALL(*stub, Destroyed());              // the last Release destroys it
//
// Rule: the mocks count their references like any implementation (the counting is inherited from
// the interface), so hold them through RefPtr and let the last release destroy them; Destroyed()
// is called from the destructor so that a test can expect the moment of destruction.
#ifndef TESTING_KIT_MOCKS_H_
#define TESTING_KIT_MOCKS_H_

#include <gmock/gmock.h>

#include <cstdint>

#include "contracts/quorlongcnn.h"
#include "testing_kit/counted.h"

namespace quorlongcnn_testing {

/// A GoogleMock VLongCnnServiceStub, for a test of a client or of the host's use of the module.
class MockServiceStub : public VLongCnnServiceStub {
 public:
  ~MockServiceStub() override { Destroyed(); }
  MOCK_METHOD(bool, SetRequestListener, (VLongCnnRequestListener * listener), (override));
  MOCK_METHOD(bool, CreateStub, (uint32_t handle, uint32_t value, VLongCnnStub** stub), (override));
  /// Called by the destructor: the moment the last reference went.
  MOCK_METHOD(void, Destroyed, ());
};

/// A GoogleMock VLongCnnStub.
class MockStub : public VLongCnnStub {
 public:
  ~MockStub() override { Destroyed(); }
  MOCK_METHOD(bool, AttachListener,
              (uint32_t handle, int32_t id, VLongCnnListener* listener, TaskRunnerRef runner),
              (override));
  MOCK_METHOD(bool, DetachListener, (uint32_t handle, int32_t id), (override));
  MOCK_METHOD(bool, Probe, (uint32_t handle, uint32_t value), (override));
  MOCK_METHOD(bool, QueryFlag, (uint32_t a, uint32_t b, bool* flag), (override));
  MOCK_METHOD(bool, Exchange, (uint32_t a, uint32_t b, uint32_t c, uint32_t in, uint32_t* out),
              (override));
  MOCK_METHOD(bool, Stop, (uint32_t handle, int32_t id), (override));
  MOCK_METHOD(bool, Signal, (uint32_t value), (override));
  /// Called by the destructor: the moment the last reference went.
  MOCK_METHOD(void, Destroyed, ());
};

/// A GoogleMock VBeLongCnnRequestCallback, for a test of a host.
class MockRequestCallback : public VBeLongCnnRequestCallback {
 public:
  ~MockRequestCallback() override { Destroyed(); }
  MOCK_METHOD(bool, OnBeRequested, (LongCnnGuid guid, uint32_t a, uint32_t b, uint32_t c),
              (override));
  /// Called by the destructor: the moment the last reference went.
  MOCK_METHOD(void, Destroyed, ());
};

/// A GoogleMock VLongCnnEvtCallback, for a test of a host.
class MockEvtCallback : public VLongCnnEvtCallback {
 public:
  ~MockEvtCallback() override { Destroyed(); }
  MOCK_METHOD(bool, SetInstProxy, (VLongCnnInstProxy * proxy), (override));
  MOCK_METHOD(bool, GetKey, (int32_t * key), (override));
  MOCK_METHOD(bool, OnStateChanged, (uint32_t handle, int32_t id, uint32_t type), (override));
  MOCK_METHOD(bool, OnQuery, (uint32_t handle, int32_t id), (override));
  MOCK_METHOD(bool, OnCall1, (uint32_t handle, int32_t id, uint32_t value), (override));
  MOCK_METHOD(bool, OnCall2, (uint32_t handle, int32_t id, uint32_t value, uint32_t* inout),
              (override));
  /// Called by the destructor: the moment the last reference went.
  MOCK_METHOD(void, Destroyed, ());
};

/// A CreateStub action: hands `stub` out through the out-argument with one reference of its own.
inline auto HandOutStub(VLongCnnStub* stub) {
  return [stub](uint32_t, uint32_t, VLongCnnStub** out) {
    if (stub != nullptr) stub->AddRef();
    *out = stub;
    return true;
  };
}

}  // namespace quorlongcnn_testing

#endif  // TESTING_KIT_MOCKS_H_
