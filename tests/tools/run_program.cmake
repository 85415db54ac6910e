# Runs the zept-wav program (under EMULATOR when cross-built): a conversion that succeeds
# and writes its file, and one that fails with its message and without one.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${EMULATOR} ${TOOL} ${INPUTS}/speech_16_2_96000_rifx.wav
                        ${WORK}/speech.wav --bits 8 --channels 1 --rate 44100
                RESULT_VARIABLE status ERROR_VARIABLE err)
file(SIZE ${WORK}/speech.wav size)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR size LESS 1000)
  message(FATAL_ERROR "conversion: status ${status}, size ${size}, messages: ${err}")
endif()

execute_process(COMMAND ${EMULATOR} ${TOOL} ${INPUTS}/speech_16_2_96000_rifx.raw
                        ${WORK}/out.wav
                RESULT_VARIABLE status ERROR_VARIABLE err)
set(expected "zept-wav: ${INPUTS}/speech_16_2_96000_rifx.raw: not a WAVE file (no RIFF or RIFX WAVE header)\n")
if(status EQUAL 0 OR NOT err STREQUAL expected OR EXISTS ${WORK}/out.wav)
  message(FATAL_ERROR "refusal: status ${status}, messages: ${err}")
endif()
