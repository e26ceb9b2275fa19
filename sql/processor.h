// What the processor offers past the x86-64 baseline, asked where a run first
// needs it.
#ifndef IBCONV_SQL_PROCESSOR_H_
#define IBCONV_SQL_PROCESSOR_H_

namespace ibconv {

/// The instructions a faster body may use.
enum class ProcessorFeature : unsigned char { kAvx2, kPclmul, kPopcnt };

/// Whether this processor runs `feature` (and the system keeps its registers).
bool ProcessorHas(ProcessorFeature feature);

}  // namespace ibconv

#endif  // IBCONV_SQL_PROCESSOR_H_
