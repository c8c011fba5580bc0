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

// The seven counting instantiations. The GNU toolchains export them through the header's
// extern template declarations. In the Microsoft C++ ABI an export on such a declaration is
// ignored, so while the module is built there the declarations carry nothing and the
// instantiation definitions carry the export; everyone else still imports through the
// declarations.
#if defined(_MSC_VER) && defined(QUORLONGCNN_IMPLEMENTATION)
#define QUORLONGCNN_EXTERN_TEMPLATE_API
#define QUORLONGCNN_TEMPLATE_INSTANCE_API QUORLONGCNN_EXPORT_
#else
#define QUORLONGCNN_EXTERN_TEMPLATE_API QUORLONGCNN_API
#define QUORLONGCNN_TEMPLATE_INSTANCE_API
#endif

#if defined(BASE_IMPLEMENTATION)
#define BASE_API QUORLONGCNN_EXPORT_
#else
#define BASE_API QUORLONGCNN_IMPORT_
#endif

#endif  // CONTRACTS_EXPORT_H_
