# shellcheck shell=bash
# Sourced by test.sh before ctest: a running CUPS scheduler and a queue that turns print jobs
# into PDF files, so the print test can print for real and look at the page.
# Exports KURVIX_PDF_QUEUE (the queue name) and KURVIX_PDF_DIR (where this user's PDFs land).
# Never fails the caller: without CUPS the print test skips and says why.

kurvix_cups_pdf_setup() {
    local queue=KURVIX-PDF
    local instance=kurvix                      # cups-pdf reads /etc/cups/cups-pdf-<instance>.conf
    local conf=/etc/cups/cups-pdf-${instance}.conf
    local outroot=/var/spool/cups-pdf/KURVIX
    local user
    user="$(id -un)"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)

    if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null; then
        echo "print test setup: CUPS is not installed" >&2
        return 0
    fi

    # The scheduler. Containers have no service manager: start the daemon directly.
    if ! lpstat -r 2>/dev/null | grep -qx 'scheduler is running'; then
        "${sudo[@]}" cupsd >/dev/null 2>&1 || { echo "print test setup: cupsd did not start" >&2; return 0; }
        local i
        for i in $(seq 1 50); do
            lpstat -r 2>/dev/null | grep -qx 'scheduler is running' && break
            sleep 0.2
        done
        lpstat -r 2>/dev/null | grep -qx 'scheduler is running' ||
            { echo "print test setup: the CUPS scheduler does not answer" >&2; return 0; }
    fi

    # A cups-pdf configuration of our own, so the output folder is known whoever prints.
    local wanted
    wanted="$(printf '%s\n' \
        '# Written by the KURVIX-7 test setup.' \
        "Out ${outroot}/\${USER}" \
        "AnonDirName ${outroot}/ANONYMOUS" \
        'Label 1' \
        'Grp lpadmin')"
    if [ "$(cat "$conf" 2>/dev/null)" != "$wanted" ]; then
        printf '%s\n' "$wanted" | "${sudo[@]}" tee "$conf" >/dev/null ||
            { echo "print test setup: cannot write $conf" >&2; return 0; }
    fi
    [ -d "$outroot" ] || "${sudo[@]}" mkdir -p -m 0755 "$outroot" || return 0

    if ! lpstat -v "$queue" 2>/dev/null | grep -q "cups-pdf:/${instance}\$"; then
        local ppd
        ppd="$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_opt\.ppd/ {print $1; exit}')"
        [ -n "$ppd" ] || ppd="$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF.*\.ppd/ {print $1; exit}')"
        if [ -z "$ppd" ]; then
            echo "print test setup: no cups-pdf driver (printer-driver-cups-pdf missing?)" >&2
            return 0
        fi
        "${sudo[@]}" lpadmin -p "$queue" -E -v "cups-pdf:/${instance}" -m "$ppd" 2>/dev/null ||
            { echo "print test setup: lpadmin could not add $queue" >&2; return 0; }
    fi
    # A queue left stopped by an earlier failure would hold the job forever.
    if ! lpstat -p "$queue" 2>/dev/null | grep -q 'enabled'; then
        "${sudo[@]}" cupsenable "$queue" 2>/dev/null || true
    fi
    "${sudo[@]}" cupsaccept "$queue" 2>/dev/null || true

    export KURVIX_PDF_QUEUE="$queue"
    export KURVIX_PDF_DIR="${outroot}/${user}"
}

kurvix_cups_pdf_setup || true
unset -f kurvix_cups_pdf_setup
