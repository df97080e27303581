#!/bin/busybox sh
# /init of the emulated machine's initramfs (made by scripts/emulated-machine.sh): loads the modules
# that reach the shares, mounts the machine's root read-only and the checkout read-write at its own
# path, gives the root memory of its own where programs write (/tmp, /run, /root and so on), runs
# the job there, writes its exit status beside it and powers off.
/bin/busybox mkdir -p /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
export PATH=/bin:/sbin:/usr/bin:/usr/sbin

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

for name in $(cat /modules/order); do
  insmod "/modules/$name" || echo "guest: insmod $name failed"
done

for word in $(cat /proc/cmdline); do
  case "$word" in
    kiv.work=*) work=${word#kiv.work=} ;;
    kiv.job=*) job=${word#kiv.job=} ;;
    kiv.status=*) status_file=${word#kiv.status=} ;;
  esac
done

options=trans=virtio,version=9p2000.L,msize=262144,cache=loose
r=/newroot
status=125
rooted=0
if mount -t 9p -o "$options,ro" root "$r"; then
  rooted=1
  for d in tmp var/tmp run root; do
    mount -t tmpfs -o mode=1777 tmpfs "$r/$d"
  done
  chmod 700 "$r/root"
fi
# The checkout last, so that none of those hides it (a checkout under /tmp is on its tmpfs then).
mkdir -p "$r$work" 2>/dev/null
if [ "$rooted" = 1 ] && mount -t 9p -o "$options" work "$r$work"; then
  mount -t devtmpfs devtmpfs "$r/dev"
  ln -s /proc/self/fd "$r/dev/fd"
  ln -s /proc/self/fd/0 "$r/dev/stdin"
  ln -s /proc/self/fd/1 "$r/dev/stdout"
  ln -s /proc/self/fd/2 "$r/dev/stderr"
  mkdir -p "$r/dev/shm" "$r/dev/pts"
  mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
  mount -t devpts devpts "$r/dev/pts"
  mount -t proc proc "$r/proc"
  mount -t sysfs sysfs "$r/sys"
  hostname kiv-guest
  echo "emulated machine: up after $(cut -d' ' -f1 /proc/uptime) s; running the command"
  chroot "$r" /bin/bash "$job" </dev/null >/dev/console 2>&1
  status=$?
  echo "$status" >"$r$status_file"
  sync
  umount "$r$work" 2>/dev/null || umount -l "$r$work"
else
  echo "guest: the shares could not be mounted"
fi
sync
poweroff -f
