#!/usr/bin/env bash
# Runs a command in an emulated x86-64 machine, for machines whose CPU cannot run 32-bit x86 code
# (scripts/runs_32bit_code.c tells): qemu's software emulation runs it, and with it Wine's WoW64 mode.
#
#   scripts/emulated-machine.sh COMMAND [ARG...]
#
# The guest boots Debian's own kernel from a small initramfs made here (static busybox and the
# virtio and 9p modules), mounts this machine's root read-only and the checkout read-write at its own
# path (the build trees name their absolute paths), and runs COMMAND as root in that root, in the
# current directory, with the variables named in KIV_GUEST_ENV (and every KIV_ variable) passed on.
# COMMAND's output comes out here as it is written; its exit status is this script's. Nothing of the
# machine's root is changed: the guest writes only into the checkout and into memory of its own.
#
# KIV_GUEST_CPUS (default: this machine's cores), KIV_GUEST_MEMORY (default 6G) and
# KIV_GUEST_TIMEOUT (seconds, default 10800) size the guest; a guest still running at the time limit
# is stopped and the run fails. The limit is a backstop for a guest that hangs (each test case has a
# limit of its own in there): the 32-bit run takes about 20 minutes there on a quiet machine and
# more than an hour on a loaded one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd -P)
. "$top/scripts/progress.sh"
guest="$top/build/guest"
mkdir -p "$guest"

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

fail() {
  echo "emulated machine: $*" >&2
  exit 125
}

command -v qemu-system-x86_64 >/dev/null || fail "qemu-system-x86_64 is missing (package qemu-system-x86)"
[ -x /bin/busybox ] || fail "busybox is missing (package busybox-static)"
if readelf -l /bin/busybox 2>/dev/null | grep -q 'program interpreter'; then
  fail "/bin/busybox is linked dynamically; the guest needs the static one (package busybox-static)"
fi

# The newest kernel of Debian's linux-image packages that has its modules.
kver=""
for k in /boot/vmlinuz-*; do
  v=${k#/boot/vmlinuz-}
  [ -d "/usr/lib/modules/$v/kernel" ] && kver=$v
done
[ -n "$kver" ] || fail "no kernel with its modules in /boot (package linux-image-amd64)"
kernel="/boot/vmlinuz-$kver"
[ -r "$kernel" ] || fail "$kernel cannot be read"

# The initramfs: static busybox, the modules that mount the shares, and guest-init.sh as /init.
# Made again when the kernel or the init script changes.
initramfs="$guest/initramfs-$kver.cpio"
stamp="$kver $(sha1sum "$top/scripts/guest-init.sh" | cut -d' ' -f1) $(sha1sum /bin/busybox | cut -d' ' -f1)"
if [ ! -f "$initramfs" ] || [ "$(cat "$initramfs.stamp" 2>/dev/null)" != "$stamp" ]; then
  staging=$(mktemp -d)
  trap 'rm -rf "$staging"' EXIT
  mkdir -p "$staging"/{bin,dev,proc,sys,modules,newroot}
  cp /bin/busybox "$staging/bin/busybox"
  cp "$top/scripts/guest-init.sh" "$staging/init"
  chmod 755 "$staging/init"
  : >"$staging/modules/order"
  for m in virtio_pci 9pnet_virtio 9p; do
    modprobe --show-depends -S "$kver" "$m" | awk '$1 == "insmod" {print $2}'
  done | awk '!seen[$0]++' | while read -r ko; do
    name=$(basename "$ko")
    case "$name" in
      *.ko.xz) xz -dc "$ko" >"$staging/modules/${name%.xz}"; name=${name%.xz} ;;
      *.ko.zst) zstd -qdc "$ko" >"$staging/modules/${name%.zst}"; name=${name%.zst} ;;
      *.ko.gz) gzip -dc "$ko" >"$staging/modules/${name%.gz}"; name=${name%.gz} ;;
      *) cp "$ko" "$staging/modules/$name" ;;
    esac
    echo "$name" >>"$staging/modules/order"
  done
  [ -s "$staging/modules/order" ] || fail "modprobe found none of the virtio and 9p modules of $kver"
  (cd "$staging" && find . | cpio -o -H newc --quiet) >"$initramfs.new"
  mv "$initramfs.new" "$initramfs"
  echo "$stamp" >"$initramfs.stamp"
  rm -rf "$staging"
  trap - EXIT
fi

# The job: the command in the current directory with the variables passed on.
job="$guest/job.sh"
done_file="$guest/job.status"
rm -f "$done_file"
{
  echo "#!/bin/bash"
  echo "export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb"
  for name in $(compgen -e | grep -E '^KIV_' || true) ${KIV_GUEST_ENV:-}; do
    [ -n "${!name+set}" ] && printf 'export %s=%q\n' "$name" "${!name}"
  done
  echo "export KIV_IN_EMULATED_MACHINE=1"
  printf 'cd %q || exit 126\n' "$(pwd -P)"
  printf '%q ' "$@"
  echo
} >"$job"

cpus=${KIV_GUEST_CPUS:-$(nproc)}
memory=${KIV_GUEST_MEMORY:-6G}
limit=${KIV_GUEST_TIMEOUT:-10800}

# The output of the guest's console, without the carriage returns its terminal adds, and a line
# whenever it says nothing for 30 s.
echo "emulated machine: starting ($cpus CPUs, $memory of memory, kernel $kver)"
set +e
timeout --foreground -k 10 "$limit" \
  qemu-system-x86_64 -nodefaults -no-user-config -machine q35 -accel tcg,thread=multi -cpu max,-smap \
    -smp "$cpus" -m "$memory" -display none -monitor none -serial stdio -no-reboot \
    -kernel "$kernel" -initrd "$initramfs" \
    -append "console=ttyS0 quiet loglevel=3 panic=1 no5lvl kiv.work=$top kiv.job=$job kiv.status=$done_file" \
    -fsdev local,id=root,path=/,security_model=none,multidevs=remap,readonly=on \
    -device virtio-9p-pci,fsdev=root,mount_tag=root \
    -fsdev local,id=work,path="$top",security_model=none,multidevs=remap \
    -device virtio-9p-pci,fsdev=work,mount_tag=work \
    </dev/null 2>"$guest/qemu.log" | sed -u -e 's/\r$//' -e '/^\[ *[0-9.]*\] reboot: Power down$/d' \
    | kiv_watch "emulated machine"
qemu=${PIPESTATUS[0]}
set -e
if [ "$qemu" = 124 ] || [ "$qemu" = 137 ]; then
  fail "stopped after $limit s (KIV_GUEST_TIMEOUT)"
fi
if [ ! -f "$done_file" ]; then
  cat "$guest/qemu.log" >&2
  fail "the guest ended without running the command to its end (qemu exit status $qemu; see above)"
fi
exit "$(cat "$done_file")"
