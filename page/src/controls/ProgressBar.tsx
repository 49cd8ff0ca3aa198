import type { Progress } from "../commands";

export function ProgressBar({ percent, detail }: Progress) {
  return (
    <div class="progress">
      <div class="track" role="progressbar" aria-label={detail} aria-valuenow={percent ?? undefined}>
        {percent === null ? <i key="endless" class="endless" /> : <i style={{ width: `${percent}%` }} />}
      </div>
      <p>{detail}</p>
    </div>
  );
}
