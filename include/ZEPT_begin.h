/* Opens the C linkage block of a public ZEPT header; ZEPT_end.h closes it. */
#ifdef __cplusplus
extern "C" {
#endif
