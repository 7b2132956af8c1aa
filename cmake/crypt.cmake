# Password hashes: the system's crypt(3), libxcrypt, with crypt_rn and crypt_gensalt_rn.
find_library(KESTRO_CRYPT NAMES crypt REQUIRED)
find_path(KESTRO_CRYPT_INCLUDE crypt.h REQUIRED)
target_link_libraries(kestro_platform PUBLIC ${KESTRO_CRYPT})
target_include_directories(kestro_platform PRIVATE ${KESTRO_CRYPT_INCLUDE})
