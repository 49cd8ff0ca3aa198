import { useEffect, useState } from "preact/hooks";
import { messageOf } from "../invoke";
import { checkForUpdate, downloadAndInstallUpdate, restart, type UpdateOffer, type UpdateProgress } from "../commands";

const checkDelayMs = 4000;

export type Update = { offer: UpdateOffer } & (
  { stage: "offered" } | { stage: "installing"; progress?: UpdateProgress } | { stage: "failed"; message: string }
);

export type Updating = ReturnType<typeof useUpdate>;

/** The program's own update: looked for once, shortly after the start, and installed when the user asks. */
export function useUpdate() {
  const [update, setUpdate] = useState<Update | null>(null);

  useEffect(() => {
    const timer = setTimeout(async () => {
      // Nobody asked for this check, so its failure troubles nobody.
      const offer = await checkForUpdate().catch(() => null);
      if (offer) setUpdate({ stage: "offered", offer });
    }, checkDelayMs);
    return () => clearTimeout(timer);
  }, []);

  async function install() {
    if (!update || update.stage === "installing") return;
    setUpdate({ stage: "installing", offer: update.offer });
    try {
      // The offer may be hours old.
      const offer = await checkForUpdate();
      if (!offer) return setUpdate(null);
      await downloadAndInstallUpdate((progress) => setUpdate({ stage: "installing", offer, progress }));
      await restart().catch(() => location.reload());
    } catch (error) {
      setUpdate({ stage: "failed", offer: update.offer, message: messageOf(error) });
    }
  }

  return { update, install, dismiss: () => setUpdate(null) };
}
