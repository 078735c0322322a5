import sys
H=[];S=[];P=[]
for l in open(sys.argv[1]):
    if l.startswith('H '): H.append(float(l[2:]))
    elif l.startswith('N '):
        x=float(l[2:])
        (P if x>500 else S).append(x-1000 if x>500 else x)
P.sort(reverse=True)
for share in [0.25,0.30,0.317,0.35]:
    k=int(share*len(P)); t=P[k]
    print(f"share {share}: thr {t:.2f} helices {sum(h>t for h in H)} sol {sum(s>t for s in S)}")
