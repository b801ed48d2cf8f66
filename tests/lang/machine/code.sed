s/(at|Join|Flush|Push|to be) [0-9a-f]+/\1 X/g
s/^ref = [0-9]+$/ref = N/
