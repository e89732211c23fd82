# Runs the benchmark in its quick mode and checks that it printed its figures: the last line is a
# JSON object holding every key below. Values are not judged (speed belongs to the benchmark).
#   cmake -DBENCH=<path to kurvix-bench> -P CheckQuickRun.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT BENCH)
    message(FATAL_ERROR "BENCH not given")
endif()

set(expected_keys
    mode failures goals_missed
    startup_ms startup_from_qapp_ms startup_max_ms startup_first_paint_ms startup_checked_ms
    startup_runs
    graph_redraw_ms graph_redraw_runs
    upload_line_ms upload_line_limit_ms upload_line_ratio upload_line_ratio_max
    upload_line_bytes upload_line_exchanges
    upload_line_check_ms upload_line_to_frame_ms upload_line_short_wait_ms upload_line_items_ms
    upload_line_items_limit_ms upload_line_item_median_ms upload_line_item_max_ms
    upload_line_tail_ms upload_line_cpu_ms
    download_line_ms download_line_limit_ms download_line_ratio download_line_ratio_max
    download_line_bytes
    download_line_exchanges download_line_check_ms download_line_to_frame_ms
    download_line_short_wait_ms download_line_items_ms download_line_items_limit_ms
    download_line_item_median_ms download_line_item_max_ms download_line_tail_ms
    download_line_cpu_ms
    upload_cpu_ms_per_exchange upload_cpu_max_ms_per_exchange upload_cpu_user_ms_per_exchange
    upload_cpu_system_ms_per_exchange upload_cpu_unpainted_ms_per_exchange upload_progress_paints
    upload_cost_ms_per_exchange
    upload_item_loop_ms_per_exchange upload_fast_ms
    download_cpu_ms_per_exchange download_cpu_max_ms_per_exchange
    download_cpu_user_ms_per_exchange download_cpu_system_ms_per_exchange
    download_cpu_unpainted_ms_per_exchange download_progress_paints
    download_cost_ms_per_exchange download_item_loop_ms_per_exchange download_fast_ms
    stall_upload_ms stall_upload_gap_ms stall_upload_cpu_ms
    stall_download_ms stall_download_gap_ms stall_download_cpu_ms
    stall_idle_ms stall_idle_gap_ms
    stall_silent_upload_ms stall_silent_upload_gap_ms stall_silent_upload_cpu_ms silent_upload_ms
    cancel_limit_ms cancel_talking_max_ms cancel_talking_median_ms cancel_talking_runs
    cancel_silent_max_ms cancel_silent_median_ms cancel_silent_runs
    peak_rss_mib rss_early_mib rss_late_mib rss_growth_kib heap_early_kib heap_late_kib
    heap_growth_kib memory_cycles memory_early_cycle)
# Skipped in the quick mode, null there.
set(quick_null_keys
    stall_silent_upload_ms stall_silent_upload_gap_ms stall_silent_upload_cpu_ms silent_upload_ms)

execute_process(COMMAND "${BENCH}" --quick
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err
                RESULT_VARIABLE status
                TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "kurvix-bench --quick failed (${status}):\n${out}\n${err}")
endif()

string(STRIP "${out}" out)
string(FIND "${out}" "\n" last_break REVERSE)
math(EXPR json_start "${last_break} + 1")
string(SUBSTRING "${out}" ${json_start} -1 json)

string(JSON type ERROR_VARIABLE json_error TYPE "${json}")
if(json_error OR NOT type STREQUAL "OBJECT")
    message(FATAL_ERROR "last line is not a JSON object: ${json_error}\n${json}")
endif()

foreach(key IN LISTS expected_keys)
    string(JSON value_type ERROR_VARIABLE key_error TYPE "${json}" ${key})
    if(key_error)
        message(FATAL_ERROR "figure missing: ${key}\n${json}")
    endif()
    if(key IN_LIST quick_null_keys)
        if(NOT value_type STREQUAL "NULL")
            message(FATAL_ERROR "${key} should be null in the quick mode, is ${value_type}")
        endif()
    elseif(key STREQUAL "mode")
        string(JSON mode GET "${json}" mode)
        if(NOT mode STREQUAL "quick")
            message(FATAL_ERROR "mode is '${mode}', not quick")
        endif()
    elseif(NOT value_type STREQUAL "NUMBER")
        message(FATAL_ERROR "figure ${key} is ${value_type}, not a number\n${out}")
    endif()
endforeach()

string(JSON failures GET "${json}" failures)
if(NOT failures EQUAL 0)
    message(FATAL_ERROR "${failures} measurement(s) failed:\n${out}")
endif()
list(LENGTH expected_keys key_count)
message(STATUS "kurvix-bench --quick printed all ${key_count} figures")
