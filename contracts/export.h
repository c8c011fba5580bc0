// Export switches for the module and for the host's base library.
//
// QUORLONGCNN_API marks what the module exports and BASE_API what a Base library exports. Each
// library defines its own switch while it is being built (QUORLONGCNN_IMPLEMENTATION,
// BASE_IMPLEMENTATION); everyone else who includes the headers gets imports on Windows and default
// visibility elsewhere. Rule: mark only the pinned surface; everything else in the module stays
// hidden, so nothing a host links against can change by accident.
#ifndef CONTRACTS_EXPORT_H_
#define CONTRACTS_EXPORT_H_

#if defined(_WIN32)
#define QUORLONGCNN_EXPORT_ __declspec(dllexport)
#define QUORLONGCNN_IMPORT_ __declspec(dllimport)
#else
#define QUORLONGCNN_EXPORT_ __attribute__((visibility("default")))
#define QUORLONGCNN_IMPORT_ __attribute__((visibility("default")))
#endif

#if defined(QUORLONGCNN_IMPLEMENTATION)
#define QUORLONGCNN_API QUORLONGCNN_EXPORT_
#else
#define QUORLONGCNN_API QUORLONGCNN_IMPORT_
#endif

#if defined(BASE_IMPLEMENTATION)
#define BASE_API QUORLONGCNN_EXPORT_
#else
#define BASE_API QUORLONGCNN_IMPORT_
#endif

#endif  // CONTRACTS_EXPORT_H_
