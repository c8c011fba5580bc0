// The module's version, as numbers a client's preprocessor can test. It is a plain header in the
// source tree, so that a host or client compiling against the repository root alone gets it too.
//
// Rule: these four macros say what VERSION says; a release changes both in one commit, and
// scripts/check-release.sh fails the suite when they differ. Reach this header through
// contracts/quorlongcnn.h.
/// @file
/// The version of the module these headers belong to.
#ifndef CONTRACTS_QUORLONGCNN_VERSION_H_
#define CONTRACTS_QUORLONGCNN_VERSION_H_

/// The major version: the binary interface's, the same as the shared object's SONAME.
#define QUORLONGCNN_VERSION_MAJOR 1
/// The minor version: new features, the binary interface unchanged.
#define QUORLONGCNN_VERSION_MINOR 2
/// The patch version: fixes only.
#define QUORLONGCNN_VERSION_PATCH 0
/// The whole version, as VERSION holds it: "MAJOR.MINOR.PATCH".
#define QUORLONGCNN_VERSION_STRING "1.2.0"

#endif  // CONTRACTS_QUORLONGCNN_VERSION_H_
